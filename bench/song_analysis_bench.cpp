// Cost of the song analysis beside the cost of decoding alone. For each song file, prints one JSON line:
// the duration, tempo, beat offset and number of strikes found, the wall time of the analysis and the wall
// time of decoding the same file to mono without analysing it (each the best of three runs), their ratio,
// the same ratio of the processor time that they take (all threads), and the analysis time per minute of
// audio. Then one line per format (file extension) with its median ratios, and a last line with the median
// ratios over the compressed files (WAV decodes at disk speed, so its ratio is shown apart) and the
// analysis time per minute over all. The first line names the build type and compiler flags. On a busy
// machine the wall times follow the cores that happen to be free; the processor times much less so.
//   song_analysis_bench [song files...]
// Without files, a set of songs of 1, 3 and 6 minutes in MP3, Ogg Vorbis, FLAC, Opus and M4A (AAC), and WAV
// of the same lengths, is made with sox and ffmpeg in a temporary folder first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "audio/song_analysis.h"
#include "build_line.h"

namespace {

namespace fs = std::filesystem;

// Wall and processor seconds since a start.
struct Times {
    double wall = 0, cpu = 0;
};

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = processorSeconds();
    Times read() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                processorSeconds() - cpu};
    }
};

Times best(Times a, Times b) { return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)}; }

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
        const std::pair<const char*, const char*> codecs[] = {{".mp3", "-c:a libmp3lame -b:a 192k"},
                                                              {".ogg", "-c:a libvorbis -q:a 5"},
                                                              {".flac", "-c:a flac"},
                                                              {".opus", "-c:a libopus -b:a 128k"},
                                                              {".m4a", "-c:a aac -b:a 192k"}};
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

std::optional<Times> decodeTimes(const std::string& path) {
    const Stopwatch start;
    auto opened = tessaron::openAudioFile(path, tessaron::AudioFile::Channels::mono);
    if (!std::holds_alternative<std::unique_ptr<tessaron::AudioFile>>(opened)) return std::nullopt;
    auto& file = *std::get<std::unique_ptr<tessaron::AudioFile>>(opened);
    std::vector<float> chunk(65536);
    while (file.read(chunk.data(), 65536) > 0) {
    }
    return start.read();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tessaron;
    printBuildLine();
    std::vector<std::string> files(argv + 1, argv + argc);
    fs::path made;
    if (files.empty()) {
        made = fs::temp_directory_path() / ("song-analysis-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        files = makeSongs(made);
    }
    int failures = 0;
    std::vector<double> compressed, wav, compressedCpu, wavCpu;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> formats;  // wall, CPU ratios
    double analysisTotal = 0, minutesTotal = 0;
    for (const std::string& path : files) {
        std::optional<Times> decoded = decodeTimes(path);
        if (!decoded) {
            std::printf("{\"file\":%s,\"error\":\"cannot open\"}\n", quoted(path).c_str());
            ++failures;
            continue;
        }
        Times decode = *decoded, analysis{1e300, 1e300};
        std::optional<SongAnalysis> a;
        for (int run = 0; run < 3; ++run) {
            if (run > 0) decode = best(decode, decodeTimes(path).value_or(decode));
            const Stopwatch start;
            auto outcome = SongAnalysis::analyse(path, {});
            analysis = best(analysis, start.read());
            if (auto* done = std::get_if<SongAnalysis>(&outcome)) a = std::move(*done);
        }
        if (!a) {
            std::printf("{\"file\":%s,\"error\":\"not analysed\"}\n", quoted(path).c_str());
            ++failures;
            continue;
        }
        const double ratio = decode.wall > 0 ? analysis.wall / decode.wall : 0.0;
        const double cpuRatio = decode.cpu > 0 ? analysis.cpu / decode.cpu : 0.0;
        const double minutes = a->duration / 60;
        const bool isWav = fs::path(path).extension() == ".wav";
        (isWav ? wav : compressed).push_back(ratio);
        (isWav ? wavCpu : compressedCpu).push_back(cpuRatio);
        auto& format = formats[fs::path(path).extension().string()];
        format.first.push_back(ratio);
        format.second.push_back(cpuRatio);
        analysisTotal += analysis.wall;
        minutesTotal += minutes;
        std::printf(
            "{\"file\":%s,\"duration\":%.3f,\"bpm\":%s,\"beatOffset\":%.4f,\"strikes\":%zu,"
            "\"analysisSeconds\":%.4f,\"decodeSeconds\":%.4f,\"analysisOverDecode\":%.2f,"
            "\"analysisCpuOverDecodeCpu\":%.2f,\"analysisSecondsPerMinute\":%.4f}\n",
            quoted(path).c_str(), a->duration, a->bpm ? std::to_string(*a->bpm).c_str() : "null",
            a->beatOffset, a->strikes.size(), analysis.wall, decode.wall, ratio, cpuRatio,
            minutes > 0 ? analysis.wall / minutes : 0.0);
        std::fflush(stdout);
    }
    for (const auto& [extension, ratios] : formats) {
        std::printf(
            "{\"format\":%s,\"files\":%zu,\"medianAnalysisOverDecode\":%.2f,"
            "\"medianAnalysisCpuOverDecodeCpu\":%.2f}\n",
            quoted(extension).c_str(), ratios.first.size(), median(ratios.first), median(ratios.second));
    }
    std::printf(
        "{\"summary\":true,\"files\":%zu,\"medianAnalysisOverDecode\":%.2f,\"wavMedianAnalysisOverDecode\":%."
        "2f,"
        "\"medianAnalysisCpuOverDecodeCpu\":%.2f,\"wavMedianAnalysisCpuOverDecodeCpu\":%.2f,"
        "\"analysisSecondsPerMinute\":%.4f}\n",
        compressed.size() + wav.size(), median(compressed), median(wav), median(compressedCpu),
        median(wavCpu), minutesTotal > 0 ? analysisTotal / minutesTotal : 0.0);
    if (!made.empty()) {
        std::error_code ignored;
        fs::remove_all(made, ignored);
    }
    return failures == 0 ? 0 : 1;
}
