// The world builders' small file steps; each throws, naming the file, when it cannot be done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Velkgen::World2 {

// Writes the bytes over the file, making the folders above it.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The file's bytes.
std::string ReadFile(const std::filesystem::path& path);
// Adds the text at the file's end.
void Append(const std::filesystem::path& path, std::string_view text);

} // namespace Velkgen::World2
