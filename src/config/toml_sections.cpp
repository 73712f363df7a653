#include "config/toml_section.h"

namespace corvane {

bool ReadListenSection(const toml::node&, TomlSettings&, TomlReading&);
void WriteListenSection(const TomlSettings&, toml::table&);
bool ReadSilentHostSection(const toml::node&, TomlSettings&, TomlReading&);
void WriteSilentHostSection(const TomlSettings&, toml::table&);
bool ReadThresholdSection(const toml::node&, TomlSettings&, TomlReading&);
void WriteThresholdSection(const TomlSettings&, toml::table&);
bool ReadActionLimitSection(const toml::node&, TomlSettings&, TomlReading&);
void WriteActionLimitSection(const TomlSettings&, toml::table&);
bool ReadForwardSection(const toml::node&, TomlSettings&, TomlReading&);
void WriteForwardSection(const TomlSettings&, toml::table&);

std::span<const TomlSection> TomlSections() {
    // To add a section: give TomlSettings its field, write its reader and
    // writer in config/toml_<key>.cpp (the value helpers of toml_section.h
    // do the checking), declare them above and list them here. Load, reload,
    // Save and the keys the section does not know follow from this list.
    static const TomlSection sections[] = {
        {"listen", ReadListenSection, WriteListenSection},
        {"silent_host", ReadSilentHostSection, WriteSilentHostSection},
        {"threshold", ReadThresholdSection, WriteThresholdSection},
        {"action_limit", ReadActionLimitSection, WriteActionLimitSection},
        {"forward", ReadForwardSection, WriteForwardSection},
    };
    return sections;
}

}  // namespace corvane
