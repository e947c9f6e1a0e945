// Runs a fuzz target over every file of its stored corpus, so the normal build
// (without libFuzzer) keeps the corpus passing as a plain test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path root(argv[i]);
        if (!fs::exists(root)) {
            std::fprintf(stderr, "corpus not found: %s\n", argv[i]);
            return 1;
        }
        std::vector<fs::path> paths;
        if (fs::is_directory(root)) {
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.is_regular_file()) paths.push_back(e.path());
        } else {
            paths.push_back(root);
        }
        for (const auto& p : paths) {
            std::ifstream in(p, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Like libFuzzer: an exact-size heap copy, never a null pointer (not even for an
            // empty input), so the target's memcpy calls see what they see under the fuzzer.
            std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
            std::copy(bytes.begin(), bytes.end(), copy.get());
            LLVMFuzzerTestOneInput(copy.get(), bytes.size());
            ++files;
        }
    }
    std::printf("replayed %d inputs\n", files);
    return 0;
}
