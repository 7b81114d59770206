// Every text the program shows, in German (the link label's failure box keeps the system's
// English words), keyed by the names of res/resource.h; and the one number format and plural rule
// the texts are made with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "res/resource.h"

namespace chronak {

// The entry with this number; empty when there is none.
std::string_view LoadResString(unsigned id);
// The entry with %1, %2, ... replaced by the values in that order.
std::string ResText(unsigned id, std::initializer_list<std::string_view> values = {});
std::string ResText(unsigned id, std::span<const std::string_view> values);

// "1.234.567": the German grouping of digits.
std::string GermanNumber(std::uint64_t number);
// The one plural rule: the entry for one, or the one for any other count (none included).
unsigned ByCount(std::uint64_t count, unsigned oneId, unsigned manyId);
// That entry with the count, in the German format, as %1.
std::string CountText(std::uint64_t count, unsigned oneId, unsigned manyId);
// "1 Datei", "1.234 Dateien"; "1 Verzeichnis", "2 Verzeichnisse".
std::string FilesText(std::uint64_t count);
std::string FoldersText(std::uint64_t count);

}  // namespace chronak
