/*
 * Turns a saved export's record into the values its tape prints, and derives palettes, bar levels
 * and sentences from them. A record is normalised once, with its length as text and its levels
 * held to a known range, so later drawing needs no checks of its own. A palette starts as a
 * picture reduced to 144 pixels, is ranked by hue, saturation and brightness, and returns as
 * colours, with a fixed sunset for pictures that give too little. Date texts and title sorting
 * read the locale from the environment on each call, and the C library picks the local day before
 * ICU words it.
 */
#include "tapes/tape_facts.h"

#include <cairo.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

#include "kit/values/time_texts.h"
#include "platform/media/picture_orientation.h"

namespace tessaron {

const TapeColour TapeColours::cream{0.95, 0.92, 0.83};
const TapeColour TapeColours::paper{0.97, 0.96, 0.93};
const TapeColour TapeColours::ink = TapeColour::grey(0.1);
const TapeColour TapeColours::yellow{1.0, 0.8, 0.02};
const TapeColour TapeColours::orange{0.95, 0.33, 0.05};
const TapeColour TapeColours::black = TapeColour::grey(0.08);
const TapeColour TapeColours::white = TapeColour::grey(1);

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. accent reads index 2, so the list must keep at least three colours.
const std::vector<TapeColour>& TapeColours::sunset() {
    static const std::vector<TapeColour> colours{
        {0.98, 0.76, 0.1}, {0.96, 0.45, 0.12}, {0.88, 0.18, 0.24}, {0.72, 0.13, 0.45}, {0.42, 0.16, 0.5}};
    return colours;
}

std::vector<TapeColour> TapeColours::sunsetFirst(int n) {
    const std::vector<TapeColour>& all = sunset();
    // Any n is accepted: -2 gives an empty list and 9 gives all five colours.
    std::size_t count = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(all.size())));
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Hue is found in sixths of the circle and then scaled to 0…1. For {0.95, 0.33, 0.05} the spread
// is 0.9, so the saturation is 0.9 / 0.95 = 0.947 and the hue 0.28 / 0.9 / 6 = 0.052. A grey keeps
// hue 0 and saturation 0, and black avoids the division by zero.
Hsb hsbOf(const TapeColour& c) {
    double mx = std::max({c.r, c.g, c.b});
    double mn = std::min({c.r, c.g, c.b});
    double delta = mx - mn;
    Hsb out;
    out.b = mx;
    out.s = mx > 0 ? delta / mx : 0;
    if (delta > 0) {
        double h = 0;
        // The exact comparison works because mx is a copy of one of the components. On a tie red
        // is tested first, then green; equal red and green give 1/6 either way.
        if (mx == c.r)
            h = (c.g - c.b) / delta;
        else if (mx == c.g)
            h = 2 + (c.b - c.r) / delta;
        else
            h = 4 + (c.r - c.g) / delta;
        h /= 6;
        // Only the red branch can go negative, when blue exceeds green: {1, 0, 0.5} gives -0.083,
        // which wraps to 0.917.
        if (h < 0) h += 1;
        out.h = h;
    }
    return out;
}

TapeColour colourOfHsb(double h, double s, double b) {
    // Wraps any finite hue into one turn: 1.25 becomes 0.25 and -0.1 becomes 0.9.
    h = h - std::floor(h);
    double sector = h * 6;
    // A tiny negative hue can round up to exactly 1 above, which makes the sector 6; the remainder
    // brings it back to 0, red.
    int i = static_cast<int>(std::floor(sector)) % 6;
    double f = sector - std::floor(sector);
    double p = b * (1 - s);
    double q = b * (1 - s * f);
    double t = b * (1 - s * (1 - f));
    // p is the lowest component, q one that falls across the sector and t one that rises. Hue 0.25
    // at full saturation and brightness is sector 1.5, so i = 1, f = 0.5 and the result is {0.5,
    // 1, 0}.
    switch (i) {
        case 0:
            return {b, t, p};
        case 1:
            return {q, b, p};
        case 2:
            return {p, b, t};
        case 3:
            return {p, q, b};
        case 4:
            return {t, p, b};
        default:
            return {b, p, q};
    }
}

namespace {

// Saturation times brightness comes to the largest component less the smallest. A product that
// isn't finite counts as 0, so accent never compares a NaN.
double vividness(const TapeColour& c) {
    Hsb hsb = hsbOf(c);
    double v = hsb.s * hsb.b;
    return std::isfinite(v) ? v : 0;
}

double hueDistance(double a, double b) {
    // Hue is a circle, so the shorter way round counts: 0.95 and 0.03 are 0.92 apart directly but
    // 0.08 across red. Both hues must lie in 0…1.
    double d = std::abs(a - b);
    return std::min(d, 1 - d);
}

// Matches the stored name exactly, case included. Null means an unknown name, which fromRecord
// then prints as stored. The label's tick boxes look for these same titles, so a changed spelling
// here must change there too.
const char* shapeTitleOf(const std::string& stored) {
    static constexpr std::array<std::pair<const char*, const char*>, 5> titles{
        {{"stage", "Stage"}, {"reel", "Reel"}, {"post", "Post"}, {"square", "Square"}, {"wide", "Wide"}}};
    for (const auto& [name, title] : titles)
        if (stored == name) return title;
    return nullptr;
}

// The locale `category` (LC_TIME, LC_COLLATE) names in the environment ("en_US.UTF-8" → "en_US"); C and
// POSIX read as en_US.
std::string localeName(const char* category) {
    const char* name = nullptr;
    // The first variable that is set and not empty wins, so LC_ALL overrides the category and LANG
    // comes last.
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    std::string text = name ? name : "C";
    // The suffix goes before the test for C, so that "C.UTF-8" also reads as en_US. Without a
    // suffix the whole text is kept.
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX") return "en_US";
    return text;
}

std::string timeLocaleName() { return localeName("LC_TIME"); }

}  // namespace

std::vector<TapeColour> TapeFacts::paletteOf(const RgbaImage* picture, int n) {
    // The sizes are widened before they are multiplied, so a large picture can't overflow int. A
    // buffer too short for its stated size is treated like no picture, since the loop below reads
    // every pixel.
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->rgba.size() <
            static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 4)
        return TapeColours::sunsetFirst(n);
    // The picture as a premultiplied Cairo surface, top row first.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture->width);
    // Cairo borrows this memory and doesn't copy it, so the vector must outlive the surface
    // `from`.
    std::vector<unsigned char> source(static_cast<std::size_t>(stride) *
                                      static_cast<std::size_t>(picture->height));
    for (int y = 0; y < picture->height; ++y) {
        // Cairo's ARGB32 is a 32-bit word in the machine's own byte order, so pixels are written
        // as whole words, in rows spaced by Cairo's stride.
        auto* row = reinterpret_cast<std::uint32_t*>(source.data() + static_cast<std::size_t>(y) *
                                                                         static_cast<std::size_t>(stride));
        for (int x = 0; x < picture->width; ++x) {
            const std::uint8_t* p = picture->pixel(x, y);
            std::uint32_t a = p[3];
            // Adding 127 rounds to the nearest: 200 at alpha 130 gives 26127 / 255 = 102, where
            // plain division gives 101. The result can't exceed alpha, as premultiplied pixels
            // require.
            auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_t* from = cairo_image_surface_create_for_data(source.data(), CAIRO_FORMAT_ARGB32,
                                                                picture->width, picture->height, stride);
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 12, 12);
    if (cairo_surface_status(from) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(small) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error surface and not null on failure, so both can be destroyed here
        // whichever one failed.
        cairo_surface_destroy(from);
        cairo_surface_destroy(small);
        return TapeColours::sunsetFirst(n);
    }
    cairo_t* cr = cairo_create(small);
    // The scale must come before the source is set, because the source is placed by the matrix in
    // force at that moment. Each axis has its own factor, so the picture fills the square whatever
    // its proportions.
    cairo_scale(cr, 12.0 / picture->width, 12.0 / picture->height);
    cairo_set_source_surface(cr, from, 0, 0);
    // The filter belongs to the source pattern, so it can only be set once that source is in
    // place.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the pixels before they are read directly.
    cairo_surface_flush(small);

    struct Sample {
        Hsb hsb;
        double score;
    };
    std::vector<Sample> samples;
    const unsigned char* data = cairo_image_surface_get_data(small);
    int smallStride = cairo_image_surface_get_stride(small);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            std::uint32_t px;
            std::memcpy(&px, data + y * smallStride + x * 4, 4);
            // Premultiplied components, read as they stand.
            TapeColour c{((px >> 16) & 0xFF) / 255.0, ((px >> 8) & 0xFF) / 255.0, (px & 0xFF) / 255.0};
            // Transparency therefore darkens a pixel and barely changes its saturation; a fully
            // transparent one is black and is dropped by the brightness test below.
            Hsb hsb = hsbOf(c);
            samples.push_back({hsb, hsb.s * hsb.b});
        }
    }
    cairo_surface_destroy(small);
    cairo_surface_destroy(from);

    // The stable sort keeps equally vivid pixels in reading order, so the same picture gives the
    // same palette each time.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.score > b.score; });
    std::vector<Hsb> chosen;
    for (const Sample& s : samples) {
        // With n at 0 or below nothing is chosen, and the fallback returns an empty list as well.
        if (static_cast<int>(chosen.size()) >= n) break;
        // Greyish and dark pixels go, as their hue says little: {0.5, 0.45, 0.4} has saturation
        // 0.2 and is skipped.
        if (s.hsb.s <= 0.25 || s.hsb.b <= 0.3) continue;
        // A new hue must be more than 0.07 of the circle, about 25 degrees, from each one taken.
        // As the pixels come most vivid first, the strongest of a group of similar hues stands for
        // it.
        bool distinct = std::all_of(chosen.begin(), chosen.end(),
                                    [&](const Hsb& k) { return hueDistance(k.h, s.hsb.h) > 0.07; });
        if (distinct) chosen.push_back(s.hsb);
    }
    if (chosen.size() < 3) return TapeColours::sunsetFirst(n);
    std::stable_sort(chosen.begin(), chosen.end(), [](const Hsb& a, const Hsb& b) { return a.h < b.h; });
    std::vector<TapeColour> out;
    // Colours are lifted slightly and capped at 1: saturation 0.8 becomes 0.88, while brightness
    // 0.97 would pass 1 and stops there.
    for (const Hsb& k : chosen)
        out.push_back(colourOfHsb(k.h, std::min(k.s * 1.1, 1.0), std::min(k.b * 1.05, 1.0)));
    return out;
}

TapeColour TapeFacts::accent(const std::vector<TapeColour>& colours) {
    if (colours.empty()) return TapeColours::sunset()[2];
    std::size_t best = 0;
    for (std::size_t i = 1; i < colours.size(); ++i)
        if (vividness(colours[i]) > vividness(colours[best])) best = i;
    return colours[best];
}

// Bar i covers the levels from i/n up to (i+1)/n of the list. With 50 levels and 20 bars, bar 3
// spans 7.5 to 10 and takes the largest of indices 7, 8 and 9.
double TapeFacts::level(int i, int n) const {
    long long count = static_cast<long long>(levels.size());
    if (n < 1) n = 1;
    long long lo =
        static_cast<long long>(std::floor(static_cast<double>(i) / n * static_cast<double>(count)));
    long long hi =
        static_cast<long long>(std::floor(static_cast<double>(i + 1) / n * static_cast<double>(count)));
    // With more bars than levels a span can be empty, so it is widened to one level: for 5 levels
    // and 20 bars, bar 1 reads index 0. The cap at count keeps the end inside the list.
    hi = std::min(std::max(hi, lo + 1), count);
    lo = std::max(lo, 0LL);
    // Reached with no levels, and also for a bar outside 0 to n-1.
    if (lo >= hi) return 0.5;
    return *std::max_element(levels.begin() + lo, levels.begin() + hi);
}

std::vector<std::string> TapeFacts::shapeNames() const {
    std::vector<std::string> names;
    for (const Shape& s : made) names.push_back(s.name);
    return names;
}

std::string TapeFacts::countText() const {
    if (made.size() == 1) return "One video";
    // The index is the count itself, so "One" holds its place although the singular is returned
    // above.
    static constexpr std::array<const char*, 7> words{"No", "One", "Two", "Three", "Four", "Five", "Six"};
    return std::string(words[std::min<std::size_t>(made.size(), 6)]) + " videos";
}

namespace {

// `date` formatted by the locale's best pattern for `skeleton`; empty without ICU's data.
std::string localDateText(std::chrono::sys_seconds date, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(timeLocaleName().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    std::string out;
    // ICU calls do nothing once status holds a failure, so the pattern and the format can share
    // the one check that follows.
    if (U_SUCCESS(status) && generator) {
        icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_SUCCESS(status)) {
            // The day is taken in the C library's local time (TZ as it stands now; ICU keeps the zone it
            // first saw) and handed to ICU as that day in GMT.
            std::time_t seconds = static_cast<std::time_t>(date.time_since_epoch().count());
            std::tm local{};
            // localtime_r isn't obliged to read TZ again, so tzset comes first.
            tzset();
            localtime_r(&seconds, &local);
            format.adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
            icu::UnicodeString text;
            // timegm reads the local fields as if they were GMT, which cancels the zone. 02:00 GMT
            // on 13 December, seen five hours behind, becomes 21:00 on the 12th and prints as the
            // 12th. UDate counts milliseconds, hence the factor.
            format.format(static_cast<UDate>(timegm(&local)) * 1000.0, text);
            text.toUTF8String(out);
        }
    }
    return out;
}

}  // namespace

std::string TapeFacts::dateText() const {
    std::string text = localDateText(date, "yMMMd");
    // Without ICU's data: the ISO day.
    return text.empty() ? isoDateText(date).substr(0, 10) : text;
}

std::string TapeFacts::dayMonthText(std::chrono::sys_seconds date) {
    std::string text = localDateText(date, "MMMd");
    return text.empty() ? isoDateText(date).substr(5, 5) : text;
}

std::string TapeFacts::dateTimeText(std::chrono::sys_seconds date) {
    std::string out;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(timeLocaleName().c_str())));
    if (format) {
        // As dateText: the local day and time handed to ICU as that time in GMT.
        std::time_t seconds = static_cast<std::time_t>(date.time_since_epoch().count());
        std::tm local{};
        tzset();
        localtime_r(&seconds, &local);
        format->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
        icu::UnicodeString text;
        format->format(static_cast<UDate>(timegm(&local)) * 1000.0, text);
        text.toUTF8String(out);
    }
    if (out.empty()) out = isoDateText(date).substr(0, 16);
    return out;
}

void sortByTitle(std::vector<ExportRecord>& records) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(localeName("LC_COLLATE").c_str()), status));
    if (U_SUCCESS(status) && collator) {
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator->setStrength(icu::Collator::SECONDARY);  // case aside, accents kept
    }
    // Checked again because turning on numeric order can fail too. The fallback compares plain
    // bytes, so capitals sort before small letters and "10" before "2".
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(records.begin(), records.end(),
                         [](const ExportRecord& a, const ExportRecord& b) { return a.title < b.title; });
        return;
    }
    std::stable_sort(records.begin(), records.end(), [&](const ExportRecord& a, const ExportRecord& b) {
        // Each comparison has its own status, so one failure doesn't carry over to the next.
        UErrorCode compared = U_ZERO_ERROR;
        return collator->compareUTF8(a.title, b.title, compared) == UCOL_LESS;
    });
}

std::string TapeFacts::linerNote() const {
    std::string credit = artist ? *artist + "'s \u201C" + title + "\u201D" : "\u201C" + title + "\u201D";
    std::string count;
    if (!still) {
        count = countText() + ", each " + length;
    } else {
        // One still must be handled apart: countText then says "One video", without the "videos"
        // that the replacement below searches for, and replace would throw.
        if (made.size() == 1) {
            count = "A still";
        } else {
            count = countText();
            count.replace(count.find("videos"), 6, "stills");
        }
        count += " at " + length;
    }
    std::string shapes;
    for (std::size_t i = 0; i < made.size(); ++i)
        shapes += (i ? ", " : "") + made[i].name + " " + made[i].size;
    return count + ", from " + credit + ": " + shapes + ". Made with Tessaron, " + dateText() + ".";
}

TapeFacts TapeFacts::fromRecord(const ExportRecord& record, long long number, std::vector<TapeColour> colours,
                                std::optional<double> seconds) {
    TapeFacts facts;
    facts.id = record.id;
    facts.title = record.title;
    facts.artist = record.artist;
    double time = 0;
    // A still's moment comes first, then the span from start to end, then the given duration; with
    // none of them the length is that of 0. A start of 12.5 and an end of 42.5 give 30 seconds.
    if (record.stillAt)
        time = *record.stillAt;
    else if (record.start && record.end)
        time = *record.end - *record.start;
    else if (seconds)
        time = *seconds;
    facts.length = clockText(time);
    for (const ExportRecord::Video& v : record.videos) {
        const char* title = shapeTitleOf(v.format);
        facts.made.push_back(
            {title ? title : v.format, std::to_string(v.width) + " \u00D7 " + std::to_string(v.height)});
    }
    facts.still = record.stillAt.has_value();
    char code[32];
    // Pads to three digits and lets longer numbers grow: 7 gives "TES-007" and 1234 gives
    // "TES-1234". The longest long long still fits the buffer.
    std::snprintf(code, sizeof code, "TES-%03lld", number);
    facts.code = code;
    facts.date = record.made;
    facts.colours = std::move(colours);
    // A record without levels leaves the list empty, which level answers with 0.5. The finite test
    // is needed because clamp passes a NaN through.
    if (record.levels)
        for (float l : *record.levels)
            facts.levels.push_back(std::isfinite(l) ? std::clamp(static_cast<double>(l), 0.0, 1.0) : 0.0);
    return facts;
}

// Mixes every field that equality compares, so equal facts hash alike; a new field should be added
// here too, or values differing only in it will collide.
std::size_t TapeFactsHash::operator()(const TapeFacts& f) const noexcept {
    std::size_t h = UuidHash()(f.id);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); };
    auto text = [&mix](const std::string& s) { mix(std::hash<std::string>()(s)); };
    auto number = [&mix](double d) { mix(std::hash<double>()(d)); };
    text(f.title);
    // Mixing the flag separates a missing artist from an empty one.
    mix(f.artist.has_value());
    if (f.artist) text(*f.artist);
    text(f.length);
    for (const TapeFacts::Shape& s : f.made) {
        text(s.name);
        text(s.size);
    }
    mix(f.made.size());
    mix(f.still);
    text(f.code);
    mix(std::hash<long long>()(f.date.time_since_epoch().count()));
    for (const TapeColour& c : f.colours) {
        number(c.r);
        number(c.g);
        number(c.b);
    }
    mix(f.colours.size());
    for (double l : f.levels) number(l);
    mix(f.levels.size());
    return h;
}

}  // namespace tessaron
