/*
 * Maps the settings document to and from archive bytes with one walk, Items, which runs over a
 * StoreIo when writing and a LoadIo when reading, so both directions share a single field order.
 * StoreIo passes each field to an ArchiveWriter and always reports success. LoadIo passes each
 * field to an ArchiveReader, stops at the first failed read and remembers the last item label for
 * its error text. The version text comes first and, on reading, picks which optional items the
 * walk expects. Reading fills a copy and replaces the caller's document only when every read
 * succeeded.
 */
#include "config/archive_settings.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "config/archive_reader.h"
#include "config/archive_writer.h"

namespace corvane {

namespace {

// Class names written in the record tags; LoadIo also gives both to the reader as the only classes
// a record may have.
constexpr const char* kActionClass = "CActionItem";
constexpr const char* kFilterClass = "CFilterItem";

// Which items follow the version text.
enum class Layout { kCurrent, kWithoutDateFormat, kWithoutDateFormatAndSecurity };

// Store direction: every call writes and succeeds.
class StoreIo {
public:
    // Labels only serve load errors, so storing drops them.
    void Item(const char*) {}
    bool Int(int32_t& value) { return w_.Int(value), true; }
    bool Text(std::string& text) { return w_.Text(text), true; }
    bool TextList(std::vector<std::string>& texts) { return w_.TextList(texts), true; }
    template <class Record, class Fields>
    bool Map(std::map<std::string, Record>& map, const char* className, Fields fields) {
        // The count comes first, then for each entry its key text, the record tag and the record's
        // fields. std::map yields entries in key order, so the output is sorted by name.
        w_.Count(map.size());
        for (auto& [name, record] : map) {
            w_.Text(name);
            w_.ObjectTag(className);
            fields(*this, record);
        }
        return true;
    }
    std::string Take() { return w_.Take(); }

private:
    ArchiveWriter w_;
};

// Load direction: the first failure stops the walk.
class LoadIo {
public:
    explicit LoadIo(std::string_view bytes) : r_(bytes, {kActionClass, kFilterClass}) {}
    void Item(const char* name) { item_ = name; }
    bool Int(int32_t& value) { return r_.Int(value); }
    bool Text(std::string& text) { return r_.Text(text); }
    bool TextList(std::vector<std::string>& texts) { return r_.TextList(texts); }
    template <class Record, class Fields>
    bool Map(std::map<std::string, Record>& map, const char* className, Fields fields) {
        // Existing entries are dropped first, so the file's entries replace the copy's whole map
        // instead of merging with it.
        map.clear();
        uint32_t count = 0;
        if (!r_.Count(count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            Record record;
            if (!r_.Text(name) || !r_.ObjectTag(className) || !fields(*this, record)) return false;
            map.insert_or_assign(std::move(name), std::move(record));  // a later twin wins
        }
        return true;
    }
    // Appends the last label Items set, so a failure inside an action record names "the actions".
    std::string Error() const { return r_.Error() + " (reading " + item_ + ")"; }

private:
    ArchiveReader r_;
    // The version text is read before Items sets any label.
    std::string item_ = "the version";
};

template <class Io>
bool FilterFields(Io& io, CFilterItem& f) {
    return io.Text(f.host) && io.Text(f.maskBits) && io.Text(f.facility) && io.Text(f.severity) &&
           io.Text(f.message);
}

template <class Io>
bool ActionFields(Io& io, CActionItem& a) {
    return io.Int(a.enabled) && io.Text(a.host) && io.Text(a.maskBits) && io.Text(a.facility) &&
           io.Text(a.severity) && io.Text(a.message) && io.Text(a.runCommand) &&
           io.Text(a.mailRecipients) && io.Text(a.windowsEvent);
}

// Everything after the version text, in file order.
template <class Io>
bool Items(Io& io, CCorvaneDoc& d, Layout layout) {
    io.Item("hostsDisplay");
    if (!io.Int(d.hostsDisplay)) return false;
    // Only the current layout holds the date format; both older layouts go straight to the popup
    // items.
    if (layout == Layout::kCurrent) {
        io.Item("dateTimeFormat");
        if (!io.Text(d.dateTimeFormat)) return false;
    }
    io.Item("the popup, sound and export items");
    if (!io.Int(d.popupSeconds) || !io.Text(d.soundFile) || !io.Int(d.exportSql) ||
        !io.Int(d.exportCsv) || !io.Int(d.exportText) || !io.Int(d.exportAccess) ||
        !io.Int(d.dbExportInterval) || !io.Int(d.textExportInterval) ||
        !io.Text(d.textExportFolder) || !io.Text(d.dbLocation)) {
        return false;
    }
    io.Item("the e-mail server items");
    if (!io.Text(d.smtpPort) || !io.Text(d.smtpServer) || !io.Text(d.smtpSender) ||
        !io.Text(d.smtpTimeout) || !io.Text(d.smtpUser) || !io.Text(d.smtpPassword)) {
        return false;
    }
    // The security text follows the password and only the 3.5 layout lacks it; a failure here is
    // reported under the e-mail server label.
    if (layout != Layout::kWithoutDateFormatAndSecurity && !io.Text(d.smtpSecurity)) return false;
    io.Item("the e-mail body and subject");
    if (!io.Text(d.mailBody) || !io.Text(d.mailSubject)) return false;
    io.Item("the severity levels and removal ages");
    // One integer per severityLevel entry, in index order.
    for (int& level : d.severityLevel) {
        if (!io.Int(level)) return false;
    }
    // Age and unit alternate per index, so removalUnit needs at least as many entries as
    // removalAge.
    for (size_t i = 0; i < d.removalAge.size(); ++i) {
        if (!io.Int(d.removalAge[i]) || !io.Int(d.removalUnit[i])) return false;
    }
    io.Item("popupSeverities");
    if (!io.TextList(d.popupSeverities)) return false;
    io.Item("soundSeverities");
    if (!io.TextList(d.soundSeverities)) return false;
    io.Item("the actions");
    // Map calls ActionFields back with the same Io for each record; the three maps always follow
    // in this fixed order.
    if (!io.Map(d.actions, kActionClass, ActionFields<Io>)) return false;
    io.Item("the include filters");
    if (!io.Map(d.includeFilters, kFilterClass, FilterFields<Io>)) return false;
    io.Item("the exclude filters");
    return io.Map(d.excludeFilters, kFilterClass, FilterFields<Io>);
}

}  // namespace

// from_chars takes neither leading blanks nor a '+' sign, so both are skipped by hand. Parsing
// stops at the first character that is not part of a number: " 4.7b" gives 4.7 and "v4" gives 0.
double SettingsVersionNumber(std::string_view version) {
    size_t pos = 0;
    while (pos < version.size() && std::isspace(static_cast<unsigned char>(version[pos]))) ++pos;
    bool negative = false;
    if (pos < version.size() && (version[pos] == '+' || version[pos] == '-')) {
        negative = version[pos] == '-';
        ++pos;
    }
    double value = 0;
    const char* first = version.data() + pos;
    auto [end, ec] = std::from_chars(first, version.data() + version.size(), value);
    if (ec != std::errc() || end == first) return 0;
    return negative ? -value : value;
}

std::string WriteSettingsArchive(const CCorvaneDoc& doc) {
    StoreIo io;
    CCorvaneDoc copy = doc;  // the walk takes mutable fields in both directions
    std::string version = CORVANE_VERSION;
    // Return values are ignored because StoreIo never fails.
    io.Text(version);
    Items(io, copy, Layout::kCurrent);
    return io.Take();
}

Result<void> ReadSettingsArchive(std::string_view bytes, CCorvaneDoc& doc) {
    LoadIo io(bytes);
    CCorvaneDoc next = doc;
    std::string version;
    // A file too short for even the version text fails before any setting is touched.
    if (!io.Text(version)) return Fail(io.Error());
    // The version in the file only chooses the layout; the object keeps the
    // program's own.
    next.settingsVersion = CORVANE_VERSION;
    const double number = SettingsVersionNumber(version);
    bool ok = true;
    // The thresholds pick the layout: "4.7" reads kCurrent and "4.0" reads kWithoutDateFormat.
    // Only exactly 3.5 reads the oldest layout, while "3.4" or an unparsable version (0) reads
    // nothing more.
    if (number >= 4.5) {
        ok = Items(io, next, Layout::kCurrent);
    } else if (number >= 3.6) {
        ok = Items(io, next, Layout::kWithoutDateFormat);
    } else if (number == 3.5) {
        ok = Items(io, next, Layout::kWithoutDateFormatAndSecurity);
    }
    // Any other version: nothing more is read and every setting stays.
    if (!ok) return Fail(io.Error());
    // Reached only when every read succeeded, so the caller's document is replaced in one step.
    doc = std::move(next);
    return {};
}

}  // namespace corvane
