#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Where the system keeps its locale when the environment names none.
inline const std::vector<std::string> kSystemLocaleFiles = {"/etc/default/locale",
                                                            "/etc/locale.conf"};

// The locale whose dates the service renders: LC_ALL, LC_TIME or LANG of the
// environment (a unit may set them), else the same names from the first
// system locale file that sets one. Empty when nothing names a locale.
// `getenv` reads a variable; `readFile` gives a file's text, empty when absent.
std::string ChooseServiceLocale(const std::function<const char*(const char*)>& getenv,
                                const std::function<std::string(const std::string&)>& readFile,
                                const std::vector<std::string>& files = kSystemLocaleFiles);

// The value a shell-style assignment file gives `name` ("LANG=de_DE.UTF-8",
// quotes and "export " allowed, "#" comments); empty when it sets none.
std::string LocaleFileValue(std::string_view text, std::string_view name);

// Applies ChooseServiceLocale of this process to the date and time texts
// (LC_TIME only: numbers keep the C form). Returns the locale in use and, in
// `warning`, why the chosen one could not be used.
std::string ApplyServiceLocale(std::string* warning);

}  // namespace corvane
