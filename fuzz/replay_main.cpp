// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a harness over saved inputs without libFuzzer: every regular file under
// the folders named on the command line, in name order, once each. The normal
// build registers one such program per harness, so the seed corpus and every
// past finding keep passing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const fs::path& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files of a folder and its subfolders, in name order; a missing folder is
// empty (a target may have no findings yet).
bool ListInputs(const fs::path& folder, std::vector<fs::path>* files)
{
    std::error_code error;
    if (!fs::exists(folder, error))
        return true;
    if (fs::is_regular_file(folder, error)) {
        files->push_back(folder);
        return true;
    }
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && it->path().filename().string()[0] != '.')
            files->push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (!ListInputs(argv[i], &files))
            return 1;
    }
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> bytes;
    for (const fs::path& file : files) {
        if (!ReadWhole(file, &bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 1;
        }
        std::printf("replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
        std::fflush(stdout);
        // A copy of exactly the file's size, so a read past its end is caught
        // by the sanitizers as it would be under libFuzzer.
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    }
    // A wrong folder name must not pass as "nothing to replay".
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs found\n");
        return 1;
    }
    std::printf("replay: %zu inputs passed\n", files.size());
    return 0;
}
