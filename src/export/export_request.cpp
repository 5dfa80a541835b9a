#include "export/export_request.h"

#include <array>

#include "kit/values/time_texts.h"

namespace tessaron {

namespace {

std::string formatTitle(VideoFormat format) {
    static constexpr std::array<const char*, 5> titles{"Stage", "Reel", "Post", "Square", "Wide"};
    return titles[static_cast<std::size_t>(format)];
}

std::string kindTitle(VideoKind kind) {
    static constexpr std::array<const char*, 6> titles{"MP4", "HEVC", "ProRes", "GIF", "Still", "Frames"};
    return titles[static_cast<std::size_t>(kind)];
}

void replaceAll(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
}

std::string digits(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// The date of `when` in the field order and separators of a D_FMT text. Every year is written with four
// digits and month and day with two, whatever the locale's own widths; the few composite conversions
// locales use are expanded, and any other conversion (a weekday name, say) is left out.
std::string dateText(const std::tm& when, std::string_view format) {
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        char c = format[++i];
        // Flags and widths ("%-d", "%4Y", "%Ey") do not change what is written here.
        while ((c == '-' || c == '_' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O' ||
                (c >= '1' && c <= '9')) &&
               i + 1 < format.size())
            c = format[++i];
        switch (c) {
            case 'Y':
            case 'y':
            case 'G':
            case 'g':
                text += digits(when.tm_year + 1900, 4);
                break;
            case 'm':
                text += digits(when.tm_mon + 1, 2);
                break;
            case 'd':
            case 'e':
                text += digits(when.tm_mday, 2);
                break;
            case 'D':
                text += dateText(when, "%m/%d/%y");
                break;
            case 'F':
                text += dateText(when, "%Y-%m-%d");
                break;
            case '%':
                text += '%';
                break;
            default:
                break;
        }
    }
    return text;
}

}  // namespace

std::string ExportRequest::summary() const {
    std::string text;
    for (const ExportOutput& output : outputs) {
        if (!text.empty()) text += " + ";
        text += formatTitle(output.format);
    }
    if (kind != VideoKind::mp4) text += " " + kindTitle(kind);
    if (stillAt)
        text += "  \u00b7  at " + clockText(*stillAt);
    else
        text += "  \u00b7  " + clockText(start) + "\u2013" + clockText(end);
    return text;
}

std::string videoNameWith(std::string_view base, const std::tm& when, std::string_view dateFormat) {
    std::string name(base);
    replaceAll(name, '/', '-');
    std::string stamp = dateText(when, dateFormat.empty() ? std::string_view("%m/%d/%y") : dateFormat) +
                        ", " + digits(when.tm_hour, 2) + ":" + digits(when.tm_min, 2);
    replaceAll(stamp, '/', '-');
    replaceAll(stamp, ':', '.');
    return name + " " + stamp;
}

}  // namespace tessaron
