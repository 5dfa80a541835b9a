// Cost of the song analysis beside the cost of decoding alone. For each song file, prints one JSON line:
// the duration, tempo, beat offset and number of strikes found, the wall time of the analysis and the wall
// time of decoding the same file to mono without analysing it (each the best of three runs), their ratio
// and the analysis time per minute of audio. A last line gives the median ratio over the compressed files
// (WAV decodes at disk speed, so its ratio is shown apart) and the analysis time per minute over all.
//   song_analysis_bench [song files...]
// Without files, a set of songs of 1, 3 and 6 minutes in MP3, Ogg Vorbis and FLAC, and WAV of the same
// lengths, is made with sox and ffmpeg in a temporary folder first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/song_analysis.h"

namespace {

namespace fs = std::filesystem;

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

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Songs with a beat: pink noise pulsed at 2 Hz.
std::vector<std::string> makeSongs(const fs::path& dir) {
    std::vector<std::string> files;
    for (int minutes : {1, 3, 6}) {
        const std::string base = (dir / ("song-" + std::to_string(minutes) + "min")).string();
        const std::string wav = base + ".wav";
        const std::string length = std::to_string(minutes * 60);
        if (!shell("sox -n -r 44100 -c 2 '" + wav + "' synth " + length + " pinknoise synth " + length +
                   " sine amod 2 vol 0.5")) {
            std::fprintf(stderr, "sox could not make %s\n", wav.c_str());
            continue;
        }
        const std::pair<const char*, const char*> codecs[] = {
            {".mp3", "-c:a libmp3lame -b:a 192k"}, {".ogg", "-c:a libvorbis -q:a 5"}, {".flac", "-c:a flac"}};
        for (auto [extension, codec] : codecs) {
            const std::string out = base + extension;
            if (shell("ffmpeg -v error -y -i '" + wav + "' " + codec + " '" + out + "' </dev/null")) {
                files.push_back(out);
            } else {
                std::fprintf(stderr, "ffmpeg could not make %s\n", out.c_str());
            }
        }
        files.push_back(wav);
    }
    return files;
}

double decodeSeconds(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    auto opened = tessaron::openAudioFile(path, tessaron::AudioFile::Channels::mono);
    if (!std::holds_alternative<std::unique_ptr<tessaron::AudioFile>>(opened)) return -1;
    auto& file = *std::get<std::unique_ptr<tessaron::AudioFile>>(opened);
    std::vector<float> chunk(65536);
    while (file.read(chunk.data(), 65536) > 0) {
    }
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tessaron;
    std::vector<std::string> files(argv + 1, argv + argc);
    fs::path made;
    if (files.empty()) {
        made = fs::temp_directory_path() / ("song-analysis-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        files = makeSongs(made);
    }
    int failures = 0;
    std::vector<double> compressed, wav;
    double analysisTotal = 0, minutesTotal = 0;
    for (const std::string& path : files) {
        double decode = decodeSeconds(path);
        if (decode < 0) {
            std::printf("{\"file\":%s,\"error\":\"cannot open\"}\n", quoted(path).c_str());
            ++failures;
            continue;
        }
        double analysis = 1e300;
        std::optional<SongAnalysis> a;
        for (int run = 0; run < 3; ++run) {
            if (run > 0) decode = std::min(decode, decodeSeconds(path));
            const auto start = std::chrono::steady_clock::now();
            auto outcome = SongAnalysis::analyse(path, {});
            analysis = std::min(analysis, seconds(start));
            if (auto* done = std::get_if<SongAnalysis>(&outcome)) a = std::move(*done);
        }
        if (!a) {
            std::printf("{\"file\":%s,\"error\":\"not analysed\"}\n", quoted(path).c_str());
            ++failures;
            continue;
        }
        const double ratio = decode > 0 ? analysis / decode : 0.0;
        const double minutes = a->duration / 60;
        (fs::path(path).extension() == ".wav" ? wav : compressed).push_back(ratio);
        analysisTotal += analysis;
        minutesTotal += minutes;
        std::printf(
            "{\"file\":%s,\"duration\":%.3f,\"bpm\":%s,\"beatOffset\":%.4f,\"strikes\":%zu,"
            "\"analysisSeconds\":%.4f,\"decodeSeconds\":%.4f,\"analysisOverDecode\":%.2f,"
            "\"analysisSecondsPerMinute\":%.4f}\n",
            quoted(path).c_str(), a->duration, a->bpm ? std::to_string(*a->bpm).c_str() : "null",
            a->beatOffset, a->strikes.size(), analysis, decode, ratio,
            minutes > 0 ? analysis / minutes : 0.0);
        std::fflush(stdout);
    }
    std::printf(
        "{\"summary\":true,\"files\":%zu,\"medianAnalysisOverDecode\":%.2f,\"wavMedianAnalysisOverDecode\":%."
        "2f,"
        "\"analysisSecondsPerMinute\":%.4f}\n",
        compressed.size() + wav.size(), median(compressed), median(wav),
        minutesTotal > 0 ? analysisTotal / minutesTotal : 0.0);
    if (!made.empty()) {
        std::error_code ignored;
        fs::remove_all(made, ignored);
    }
    return failures == 0 ? 0 : 1;
}
