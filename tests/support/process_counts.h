// What a long run holds besides its heap, as the system shows it in /proc: the files open and the threads
// running, of this process ("self") or of a child by its id. A soak reads them from time to time and
// watches them stay flat.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace process_counts {

// The file descriptors the process holds, or -1 when it has gone.
inline int OpenFiles(const std::string& process = "self") {
    DIR* folder = opendir(("/proc/" + process + "/fd").c_str());
    if (folder == nullptr)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(folder))
        count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(folder);
    // The descriptor of the listing itself is not the process's own.
    return process == "self" ? count - 1 : count;
}

// The threads the process runs, or -1 when it has gone.
inline int Threads(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

} // namespace process_counts
