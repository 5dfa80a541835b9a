#include "model/template.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "desktop/file_types.h"
#include "platform/core/folders.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json.h"
#include "platform/core/text_line.h"
#include "platform/core/trash.h"

namespace tessaron {

namespace {

// ".tessaron": the file names of the user's templates.
const std::string& dotExtension() {
    static const std::string text = std::string(".") + kTemplateExtension;
    return text;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A template id names its file: it must be one plain file name inside the folder.
bool isPlainFileName(std::string_view id) {
    return !id.empty() && id.size() <= 200 && id != "." && id != ".." &&
           id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

// A picture a template names by a relative path travels with it: it is looked for in the template's own
// folder, and one whose path leads out of that folder is refused (left out, so the look keeps the user's
// own picture), as an id that is no plain file name is. An absolute path is the user's own saved one.
void resolvePicture(SourceSettings& source, const std::filesystem::path& folder) {
    if (!source.mediaPath) return;
    const std::filesystem::path path(*source.mediaPath);
    if (path.is_absolute()) return;
    const std::filesystem::path inside = path.lexically_normal();
    if (folder.empty() || inside.empty() || inside == "." || *inside.begin() == "..") {
        source.mediaPath.reset();
        return;
    }
    source.mediaPath = (folder / inside).string();
}

void resolvePictures(Stack& stack, const std::filesystem::path& folder) {
    resolvePicture(stack.source, folder);
    for (MediaLayer& layer : stack.upper) resolvePicture(layer.source, folder);
}

// Reads one template file; none for anything that is not a regular file of at most maxFileBytes holding
// a template. Its pictures' relative paths are made absolute from the file's folder.
std::optional<Template> readTemplateFile(const std::filesystem::path& file) {
    std::string bytes;
    if (!readGuarded(file, GuardedKind::templateFile, bytes).ok()) return std::nullopt;
    std::optional<Json> json = parseJson(bytes);  // numbers that are not finite do not parse
    if (!json) return std::nullopt;
    std::optional<Template> t = Template::fromJSON(*json);
    // A look beyond a stack's bounds would stall the stage once applied.
    if (!t || !t->stack.withinBounds()) return std::nullopt;
    for (const Stack& scene : t->scenes)
        if (!scene.withinBounds()) return std::nullopt;
    if (t->shelves)
        for (const auto& [key, slots] : *t->shelves)
            for (const std::optional<Stack>& slot : slots)
                if (slot && !slot->withinBounds()) return std::nullopt;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    const std::filesystem::path folder =
        error ? std::filesystem::path() : absolute.parent_path().lexically_normal();
    resolvePictures(t->stack, folder);
    for (Stack& scene : t->scenes) resolvePictures(scene, folder);
    if (t->shelves)
        for (auto& [key, slots] : *t->shelves)
            for (std::optional<Stack>& slot : slots)
                if (slot) resolvePictures(*slot, folder);
    return t;
}

using IdMap = std::unordered_map<Uuid, Uuid>;

Uuid freshFor(const Uuid& old, IdMap& map) {
    auto [it, added] = map.try_emplace(old, Uuid());
    if (added) it->second = Uuid::random();
    return it->second;
}

void withFreshIDs(Stack& s, IdMap& map) {
    for (EffectLayer& c : s.layers) c.id = freshFor(c.id, map);
    for (EffectLayer& c : s.finish) c.id = freshFor(c.id, map);
    for (MediaLayer& m : s.upper) {
        m.id = freshFor(m.id, map);
        for (EffectLayer& c : m.cards) c.id = freshFor(c.id, map);
    }
}

// Every id the maps hold becomes its entry; any other id gets a new random one (one per occurrence).
void remapIDs(Stack& s, const IdMap& cards, const IdMap& media) {
    auto mapped = [](const Uuid& id, const IdMap& map) {
        auto it = map.find(id);
        return it == map.end() ? Uuid::random() : it->second;
    };
    for (EffectLayer& c : s.layers) c.id = mapped(c.id, cards);
    for (EffectLayer& c : s.finish) c.id = mapped(c.id, cards);
    for (MediaLayer& m : s.upper) {
        m.id = mapped(m.id, media);
        for (EffectLayer& c : m.cards) c.id = mapped(c.id, cards);
    }
}

Stack upgraded(Stack s) {
    s.upgrade();
    return s;
}

}  // namespace

std::optional<Template> Template::fromJSON(const Json& json) {
    Template t;
    JsonObjectReader r(json);
    r.required("id", t.id).required("name", t.name).required("kind", t.kind).required("blurb", t.blurb);
    r.required("palette", t.palette).required("stack", t.stack).required("scenes", t.scenes);
    r.optional("shelves", t.shelves).required("mine", t.mine);
    if (!r.ok()) return std::nullopt;
    // The tile shows each on one line; a file made by hand may carry line breaks.
    t.name = oneLine(t.name);
    t.blurb = oneLine(t.blurb);
    return t;
}

Json Template::toJSON() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["kind"] = kind;
    j["blurb"] = blurb;
    j["palette"] = palette;
    j["stack"] = stack.toJSON();
    j["scenes"] = jsonValue(scenes);
    if (shelves) {
        Json object = Json::object();
        for (const auto& [key, slots] : *shelves) {
            Json list = Json::array();
            for (const std::optional<Stack>& slot : slots) list.push_back(slot ? slot->toJSON() : Json());
            object[key] = std::move(list);
        }
        j["shelves"] = std::move(object);
    }
    j["mine"] = mine;
    return j;
}

bool operator==(const Template& a, const Template& b) {
    return a.id == b.id && a.name == b.name && a.kind == b.kind && a.blurb == b.blurb &&
           a.palette == b.palette && a.stack == b.stack && a.scenes == b.scenes && a.shelves == b.shelves &&
           a.mine == b.mine;
}

void Template::upgrade() {
    stack.upgrade();
    for (Stack& s : scenes) s.upgrade();
    if (shelves)
        for (auto& [key, slots] : *shelves)
            for (std::optional<Stack>& slot : slots)
                if (slot) slot->upgrade();
}

std::filesystem::path Template::folder() {
    std::filesystem::path dir = templatesFolder();
    makeFolders(dir);  // a failure shows up as an empty listing or a failed write
    return dir;
}

std::vector<Template> Template::loadMine() {
    std::filesystem::path dir = folder();
    std::error_code error;
    std::filesystem::directory_iterator it(dir, error);
    if (error) return {};
    struct Found {
        std::filesystem::file_time_type modified;
        Template t;
    };
    std::vector<Found> found;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::filesystem::path& file = it->path();
        if (file.extension() != dotExtension()) continue;  // case-sensitive: "C.TESSARON" is not listed
        std::optional<Template> t = readTemplateFile(file);
        if (!t) continue;
        t->upgrade();
        t->mine = true;
        t->file = file;
        std::error_code timeError;
        std::filesystem::file_time_type modified = it->last_write_time(timeError);
        if (timeError) modified = std::filesystem::file_time_type::min();
        found.push_back({modified, std::move(*t)});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.modified > b.modified; });
    std::vector<Template> list;
    list.reserve(found.size());
    for (Found& f : found) list.push_back(std::move(f.t));
    return list;
}

Template::ImportResult Template::importFiles(const std::vector<std::filesystem::path>& files) {
    ImportResult result;
    std::filesystem::path dir = folder();
    std::unordered_set<std::string> taken;  // upper-case ids
    std::vector<Template> mine = loadMine();
    for (const Template& t : mine) taken.insert(upperAscii(t.id));
    for (const Template& t : builtIn()) taken.insert(upperAscii(t.id));
    // One of the user's that holds the same as `t` (whatever its id and file): importing a file again
    // adds nothing.
    const auto sameAs = [&mine](const Template& t) -> const Template* {
        for (const Template& m : mine) {
            Template alike = t;
            alike.id = m.id;
            alike.file = m.file;
            if (alike == m) return &m;
        }
        return nullptr;
    };

    for (const std::filesystem::path& file : files) {
        std::optional<Template> t = readTemplateFile(file);
        if (!t) {
            ++result.unreadable;
            continue;
        }
        // The id becomes a file name: keep it only when it is UUID text that nothing else uses, not even
        // a file in the folder that could not be read.
        t->kind = "Yours";
        t->mine = true;
        t->upgrade();
        if (const Template* already = sameAs(*t)) {
            result.imported.push_back(*already);
            continue;
        }
        std::optional<Uuid> uuid = Uuid::parse(t->id);
        std::error_code error;
        bool keep = uuid && !taken.count(uuid->text()) &&
                    !std::filesystem::exists(dir / (uuid->text() + dotExtension()), error) && !error;
        t->id = keep ? uuid->text() : Uuid::random().text();
        taken.insert(t->id);
        if (!write(*t).ok()) {
            ++result.unsaved;
            continue;
        }
        t->file = dir / (t->id + dotExtension());
        mine.push_back(*t);
        result.imported.push_back(std::move(*t));
    }
    return result;
}

FileResult Template::write(const Template& t) {
    if (!isPlainFileName(t.id)) return FileResult::fail(FileFailure::open, EINVAL);
    std::optional<std::string> text = jsonText(t.toJSON(), JsonStyle::prettySorted);
    if (!text) return FileResult::fail(FileFailure::write, EILSEQ);
    // A file the folder's reader would refuse is not written: it would be kept but never listed.
    if (text->size() > maxFileBytes) return FileResult::fail(FileFailure::write, EFBIG);
    return writeFileAtomically(folder() / (t.id + dotExtension()), *text);
}

int Template::removeLeftovers() {
    // write() saves through writeFileAtomically, whose temporaries are ".<id>.tessaron.tmp-XXXXXX".
    return removeAtomicWriteLeftovers(templatesFolder());
}

void Template::trash(const Template& t) {
    if (t.file.empty()) return;
    std::error_code error;
    std::filesystem::path parent = std::filesystem::weakly_canonical(t.file.parent_path(), error);
    if (error) return;
    std::filesystem::path dir = std::filesystem::weakly_canonical(folder(), error);
    if (error || parent != dir) return;
    moveToTrash(t.file);
}

Template::FreshStacks Template::freshStacks(const Template& t) {
    IdMap map;
    FreshStacks fresh{upgraded(t.stack), {}};
    withFreshIDs(fresh.stack, map);
    for (const Stack& scene : t.scenes) {
        fresh.scenes.push_back(upgraded(scene));
        withFreshIDs(fresh.scenes.back(), map);
    }
    return fresh;
}

std::optional<TemplateShelves> Template::remapShelves(const Template& t, const Stack& fresh) {
    if (!t.shelves) return std::nullopt;
    // Walked like freshStacks walked it: the template's stack as upgraded.
    const Stack source = upgraded(t.stack);
    std::unordered_map<std::string, std::string> keys;
    std::unordered_set<std::string> newMediaKeys;
    IdMap media, cards;
    for (std::size_t i = 0; i < source.upper.size() && i < fresh.upper.size(); ++i) {
        keys[source.upper[i].id.text()] = fresh.upper[i].id.text();
        newMediaKeys.insert(fresh.upper[i].id.text());
        media[source.upper[i].id] = fresh.upper[i].id;
    }
    std::vector<EffectLayer> from = source.allCards(), to = fresh.allCards();
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) cards[from[i].id] = to[i].id;

    TemplateShelves result;
    for (const auto& [key, slots] : *t.shelves) {
        std::optional<Uuid> asId = Uuid::parse(key);
        std::string lookup = asId ? asId->text() : key;
        auto it = keys.find(lookup);
        std::string newKey = it == keys.end() ? key : it->second;
        if (newKey != "base" && newKey != "mix" && !newMediaKeys.count(newKey)) continue;
        std::vector<std::optional<Stack>> remapped;
        for (const std::optional<Stack>& slot : slots) {
            if (!slot) {
                remapped.emplace_back();
                continue;
            }
            Stack s = upgraded(*slot);
            remapIDs(s, cards, media);
            remapped.push_back(std::move(s));
        }
        result[newKey] = std::move(remapped);
    }
    return result;
}

std::string Template::effectsLine(const Template& t) {
    std::vector<EffectLayer> all = t.stack.allCards();
    std::string line;
    for (std::size_t i = 0; i < all.size() && i < 3; ++i) {
        if (i) line += " \u00B7 ";
        line += title(all[i].kind);
    }
    if (all.size() > 3) line += " +" + std::to_string(all.size() - 3);
    return line;
}

int Template::sceneCount(const Template& t) {
    if (!t.shelves) return static_cast<int>(t.scenes.size());
    int n = 0;
    for (const auto& [key, slots] : *t.shelves)
        for (const std::optional<Stack>& slot : slots) n += slot.has_value();
    return n;
}

}  // namespace tessaron
