/*
 * Writes and checks the line file that ties a joined script's lines back to the descriptions they
 * came from. The writing side makes one entry from a description's text by counting and summing
 * its lines; the reading side parses the entries in order, sums the same lines of the script again
 * and gives up at the first mismatch. Both sides share one line cutter, one cut at the NUL and one
 * sum, so a change to any of these makes line files already written unusable. Nothing is kept
 * between calls.
 */
#include "game2/script/script_lines.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// The line at pos (without its end), pos moved past its end.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
        ++pos;
    const std::string_view line = text.substr(start, pos - start);
    if (pos < text.size()) {
        // Only two different marks in a row make one end: "\r\n" or "\n\r" ends one line, while
        // "\n\n" ends two, the second of them empty.
        const char end = text[pos++];
        if (pos < text.size() && text[pos] == (end == '\r' ? '\n' : '\r'))
            ++pos;
    }
    return line;
}

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, std::min(text.size(), text.find('\0')));
}

void Mix(std::uint32_t& sum, std::string_view bytes) {
    // Without the cast a byte above 127 would be sign-extended into the xor where char is signed.
    // The product wraps at 32 bits.
    for (const char c : bytes)
        sum = (sum ^ static_cast<unsigned char>(c)) * 16777619u;
}

// A whole number of at most 9 digits, no sign.
bool ReadNumber(std::string_view word, std::int32_t& value) {
    // Nine digits stay below 1,000,000,000, so the value fits, and so does the sum of two such
    // numbers, as in run.first + run.count.
    if (word.empty() || word.size() > 9)
        return false;
    value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A description is a file of the world's folder: a name without a folder, of text characters.
bool IsDescriptionName(std::string_view name) {
    if (name == "." || name == "..")
        return false;
    // The cast lets bytes above 127 pass where char is signed; as negative numbers they would
    // count as control characters.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string Text(std::int32_t n) {
    return std::to_string(n);
}

} // namespace

std::int32_t ScriptLines_Count(std::string_view text) {
    text = UpToNul(text);
    std::int32_t lines = 0;
    // Each pass takes one line with its end: "a\nb" gives 2, "a\n" gives 1 and an empty text 0.
    for (std::size_t pos = 0; pos < text.size(); ++lines)
        NextLine(text, pos);
    return lines;
}

std::uint32_t ScriptLines_Sum(std::string_view description, std::int32_t first, std::int32_t count,
                              std::string_view text) {
    text = UpToNul(text);
    std::uint32_t sum = 2166136261u;
    Mix(sum, description);
    Mix(sum, " " + Text(first) + " " + Text(count) + "\n");
    std::size_t pos = 0;
    for (std::int32_t n = 0; n < count && pos < text.size(); ++n) {
        // A line goes in without its own end and with a plain "\n" after it, so a text sums the
        // same with CR LF as with LF ends.
        Mix(sum, NextLine(text, pos));
        Mix(sum, "\n");
    }
    return sum;
}

std::string ScriptLines_Entry(std::string_view description, std::int32_t joined, std::string_view text) {
    const std::int32_t count = ScriptLines_Count(text);
    char sum[16];
    // The leading zeros matter: ScriptLines_Read refuses a sum that is not exactly 8 characters
    // long.
    std::snprintf(sum, sizeof sum, "%08x", ScriptLines_Sum(description, 1, count, text));
    return Text(joined) + " " + std::string(description) + " 1 " + Text(count) + " " + sum + "\r\n";
}

bool ScriptLines_Read(std::string_view file, std::string_view script, std::vector<ScriptLinesRun>& runs,
                      std::string& why) {
    runs.clear();
    script = UpToNul(script);
    // Where each of the script's lines starts.
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < script.size();) {
        starts.push_back(pos);
        NextLine(script, pos);
    }
    const auto lines = static_cast<std::int32_t>(starts.size());
    const auto fail = [&](std::string text) {
        runs.clear();
        why = std::move(text);
        return false;
    };

    std::set<std::string_view> named;
    std::int32_t number = 0;
    for (std::size_t pos = 0; pos < file.size();) {
        const std::string_view line = NextLine(file, pos);
        const std::string at = "line " + Text(++number);
        const std::vector<std::string_view> words = Words(line);
        ScriptLinesRun run;
        std::int32_t fromLine = 0;
        // A blank line has no words and is refused here too, and so is a description name with a
        // blank in it, which makes a sixth word.
        if (words.size() != 5 || !ReadNumber(words[0], run.first) || !ReadNumber(words[2], fromLine) ||
            !ReadNumber(words[3], run.count) || words[4].size() != 8 || run.first < 1 || fromLine < 1 ||
            run.count < 1)
            return fail(at + " does not read JOINED DESCRIPTION FIRST COUNT SUM");
        if (!IsDescriptionName(words[1]))
            return fail(at + " names " + std::string(words[1]) + ", which is no description of a world");
        if (!named.insert(words[1]).second)
            return fail(at + " names " + std::string(words[1]) + " a second time");
        run.description = std::string(words[1]);
        run.line = fromLine;
        // Runs must come in rising order without overlap; the search for uncovered lines below and
        // the one in Script::SourcePlace both rely on it.
        if (!runs.empty() && run.first < runs.back().first + runs.back().count)
            return fail(at + " starts its run at line " + Text(run.first) + ", inside the run before");
        const std::int32_t last = run.first + run.count - 1;
        if (last > lines)
            return fail(at + " runs to line " + Text(last) + ", past the script's last line (" + Text(lines) +
                        ")");
        char sum[16];
        const std::string_view text = script.substr(starts[std::size_t(run.first - 1)]);
        std::snprintf(sum, sizeof sum, "%08x", ScriptLines_Sum(words[1], fromLine, run.count, text));
        if (words[4] != sum)
            return fail(at + ": the script's lines " + Text(run.first) + " to " + Text(last) + " are not " +
                        run.description + "'s lines " + Text(fromLine) + " to " +
                        Text(fromLine + run.count - 1) + " as they were joined");
        runs.push_back(std::move(run));
    }
    if (runs.empty())
        return fail("it holds no line");
    // Every line of the script is in a run, or one the builder put between two.
    std::size_t next = 0;
    for (std::int32_t n = 1; n <= lines; ++n) {
        if (next < runs.size() && n >= runs[next].first) {
            n = runs[next].first + runs[next].count - 1;
            ++next;
            continue;
        }
        std::size_t pos = starts[std::size_t(n - 1)];
        if (!IsBlankLine(NextLine(script, pos)))
            return fail("the script's line " + Text(n) + " is in no run");
    }
    return true;
}
