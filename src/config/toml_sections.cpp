#include "config/toml_section.h"

namespace corvane {

bool ReadListenSection(const toml::node&, TomlSettings&, TomlReading&);
void WriteListenSection(const TomlSettings&, toml::table&);

std::span<const TomlSection> TomlSections() {
    // To add a section: give TomlSettings its field, write its reader and
    // writer in config/toml_<key>.cpp (the value helpers of toml_section.h
    // do the checking), declare them above and list them here. Load, reload,
    // Save and the keys the section does not know follow from this list.
    static const TomlSection sections[] = {
        {"listen", ReadListenSection, WriteListenSection},
    };
    return sections;
}

}  // namespace corvane
