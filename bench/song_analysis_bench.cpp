// Cost of the song analysis beside the cost of decoding alone. For each song file given, prints one JSON
// line: the duration, tempo, beat offset and number of strikes found, the wall time of the analysis and
// the wall time of decoding the same file to mono without analysing it, and their ratio.
//   song_analysis_bench song.mp3 [more files...]
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/song_analysis.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tessaron;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s song-file...\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        auto start = std::chrono::steady_clock::now();
        auto opened = openAudioFile(path, AudioFile::Channels::mono);
        if (!std::holds_alternative<std::unique_ptr<AudioFile>>(opened)) {
            std::printf("{\"file\":%s,\"error\":\"cannot open\"}\n", quoted(path).c_str());
            ++failures;
            continue;
        }
        auto& file = *std::get<std::unique_ptr<AudioFile>>(opened);
        std::vector<float> chunk(65536);
        while (file.read(chunk.data(), 65536) > 0) {
        }
        const double decode = seconds(start);

        start = std::chrono::steady_clock::now();
        auto outcome = SongAnalysis::analyse(path, {});
        const double analysis = seconds(start);
        auto* a = std::get_if<SongAnalysis>(&outcome);
        if (!a) {
            std::printf("{\"file\":%s,\"error\":\"not analysed\"}\n", quoted(path).c_str());
            ++failures;
            continue;
        }
        std::printf(
            "{\"file\":%s,\"duration\":%.3f,\"bpm\":%s,\"beatOffset\":%.4f,\"strikes\":%zu,"
            "\"analysisSeconds\":%.4f,\"decodeSeconds\":%.4f,\"analysisOverDecode\":%.2f}\n",
            quoted(path).c_str(), a->duration, a->bpm ? std::to_string(*a->bpm).c_str() : "null",
            a->beatOffset, a->strikes.size(), analysis, decode, decode > 0 ? analysis / decode : 0.0);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
