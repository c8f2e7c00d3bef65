// The encyclopaedia's page file "Nelom.dem": pages headed by "[KEY]" and made of tag lines ("#name=",
// "#goto={", "#legend=", "#from=", "#image", "#text", "#link={"), indexed once and parsed one at a time
// into the current page.
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"

#include <array>
#include <cstdint>
#include <vector>

class HyperText {
public:
    static constexpr std::int32_t kMaxPages = 256;
    static constexpr std::int32_t kMaxGoto = 16;
    static constexpr std::int32_t kMaxBlocks = 6;
    static constexpr std::int32_t kMaxPictures = 2;
    static constexpr std::int32_t kMaxLinks = 15;
    enum Alignment : std::int32_t { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

    struct TextBlock {
        std::int32_t x = 0, y = 0, alignment = AlignLeft, width = 0;
        MbString text; // in use when not empty
    };
    struct PictureRecord {
        std::int32_t x = 0, y = 0;
        MbString file; // in use when not empty
    };
    struct Link {
        std::int32_t number = 0;
        std::int32_t page = 0; // 0 ends the list
    };
    struct Page {
        MbString key, title, caption, parent;
        std::int32_t gotoCount = 0;
        std::array<std::int32_t, kMaxGoto> gotoPages{};
        std::array<TextBlock, kMaxBlocks> blocks;
        std::array<PictureRecord, kMaxPictures> pictures;
        std::array<Link, kMaxLinks + 1> links{};
    };

    // Opens the file in text mode and indexes its pages; false when it does not open.
    bool Load(const char* path);
    void Close();
    // The offsets of the lines that begin with '[', at most 256 of them.
    void IndexPages();
    // The first page whose key line is "[" + key + "]" exactly; -1 when none. Keeps the file position.
    std::int32_t FindPage(const char* key);
    // Empties the current page, then parses the page of that key; false when none or rejected.
    bool GotoPage(const char* key);
    // False, the current page empty, for a number outside the index or a rejected page.
    bool ParsePage(std::int32_t number);
    // -1: the current page's title; else the title of that page. True when it is not empty.
    bool GetTitle(MbString& out, std::int32_t number);
    // The trimmed "#name=" right after the page's key line; false and empty when absent or out of range.
    bool GetPageTitle(std::int32_t number, MbString& out);
    // The page's "#from=" key among its tag lines; false and empty when absent or out of range.
    bool GetPageFrom(std::int32_t number, MbString& out);
    // The current page's leads-to page numbers (at most 16); their count.
    std::int32_t GetGotoList(std::int32_t* buffer) const;
    bool GetGotoTitle(MbString& out, std::int32_t i);

    std::int32_t GetPageCount() const { return static_cast<std::int32_t>(offsets_.size()); }
    const Page& Current() const { return page_; }
    bool IsLoaded() const { return file_.IsOpen(); }
    // The path it was loaded from; empty when none is.
    MbString GetPath() const { return file_.OpenedPath(); }

private:
    void ClearPage();
    bool ParseTag(const MbString& line, std::int32_t& pictures, std::int32_t& blocks, std::int32_t& links);
    bool ParseImage(const MbString& line, std::int32_t& pictures);
    bool ParseText(const MbString& line, std::int32_t& blocks);
    void ParseGoto(const MbString& line);
    void ParseLinks(const MbString& line, std::int32_t& links);
    // Reads the line at the page's offset; false out of range.
    bool SeekPage(std::int32_t number);

    DataFile file_;
    std::vector<std::int32_t> offsets_;
    Page page_;
};

// The game's page file.
HyperText& GameHyperText();
