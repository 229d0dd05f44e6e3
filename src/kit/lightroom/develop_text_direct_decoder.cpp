// The develop text read straight into the typed settings, without the rewrites and the JSON
// parser, for the texts it is sure of.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/develop_text_rewrite.h"

namespace tremoline::kit {

using lightroom_detail::kMaximumJsonDepth;
using lightroom_detail::kMaximumTextSize;

namespace {

// Reads a develop text into the typed settings in one pass, taking each value as the rewrites and
// the JSON parser together would: a key is a run of word characters after a blank and before " =";
// "Key = { " opens a list when only list characters lead to the first " }"; "Key = { {" of the
// keys below opens a list of tables that ends at the first "} }" the earlier rewrites leave; the
// "Group" and "SortName" tables are dropped with their line. Whatever it is not sure of (a text the
// rewrites would change elsewhere, or a value the JSON road would refuse) throws Stray, and the
// caller takes that road instead.
class DirectDecoder {
 public:
  struct Stray {};

  explicit DirectDecoder(std::string_view text) : t_(text) {}

  AdobeDevelopSettings decode() {
    if (!plainASCII(t_)) stray();
    using S = AdobeDevelopSettings;
    S s;
    bool lensProfileEnable = false, lensProfileSetup = false, processVersion = false;
    skipSpace();
    expect('{');
    readTable(1, [&](std::string_view key, std::size_t valueStart) {
      const Field* found = rootFields().find(key);
      if (!found) return skipValue(key, valueStart, 1);
      const Field& field = *found;
      switch (field.kind) {
        case Field::boolean:
          s.*field.boolField = readBool();
          return;
        case Field::integer:
          s.*field.intField = readInteger();
          return;
        case Field::real:
          s.*field.realField = readReal();
          return;
        case Field::text:
          s.*field.textField = std::string(readString());
          return;
        case Field::integerList:
          s.*field.listField = readNumberList(key, valueStart, 1);
          return;
        case Field::circularCorrections:
          s.CircularGradientBasedCorrections = readCorrections<S::CircularGradientBasedCorrection>(key, valueStart);
          return;
        case Field::gradientCorrections:
          s.GradientBasedCorrections = readCorrections<S::GradientBasedCorrection>(key, valueStart);
          return;
        case Field::paintCorrections:
          s.PaintBasedCorrections = readCorrections<S::PaintBasedCorrection>(key, valueStart);
          return;
        case Field::maskGroupCorrections:
          s.MaskGroupBasedCorrections = readEntries<S::MaskGroupBasedCorrection>(
              key, valueStart, 1,
              [this](S::MaskGroupBasedCorrection& entry, std::string_view name, std::size_t fieldStart, int depth) {
                if (name != "CorrectionActive") return skipValue(name, fieldStart, depth);
                entry.CorrectionActive = readBool();
              },
              false);
          return;
        case Field::redEyeInfo:
          s.RedEyeInfo = readEntries<S::RedEyeCorrection>(
              key, valueStart, 1,
              [this](S::RedEyeCorrection& entry, std::string_view name, std::size_t fieldStart, int depth) {
                if (name != "pupilSize") return skipValue(name, fieldStart, depth);
                entry.pupilSize = readReal();
                seen_ = true;
              });
          return;
        case Field::retouchAreas:
          s.RetouchAreas = readEntries<S::RetouchArea>(
              key, valueStart, 1,
              [this](S::RetouchArea& entry, std::string_view name, std::size_t fieldStart, int depth) {
                if (name != "SpotType") return skipValue(name, fieldStart, depth);
                entry.SpotType = std::string(readString());
              },
              false);
          return;
        case Field::retouchInfo:
          s.RetouchInfo = readEntries<S::RetouchInfoSpot>(
              key, valueStart, 1,
              [this](S::RetouchInfoSpot& entry, std::string_view name, std::size_t fieldStart, int depth) {
                if (name != "spotType") return skipValue(name, fieldStart, depth);
                entry.spotType = std::string(readString());
              },
              false);
          return;
        case Field::preset:
          s.Preset = readPreset(key, valueStart);
          return;
        case Field::whiteBalance: {
          const auto balance = whiteBalanceFromRawValue(readString());
          if (!balance) stray();
          s.WhiteBalance = *balance;
          return;
        }
        case Field::lensProfileEnable:
          s.LensProfileEnable = readInteger();
          lensProfileEnable = true;
          return;
        case Field::lensProfileSetup:
          s.LensProfileSetup = std::string(readString());
          lensProfileSetup = true;
          return;
        case Field::processVersion:
          s.ProcessVersion = std::string(readString());
          processVersion = true;
          return;
      }
    });
    skipSpace();
    if (i_ != t_.size() || !lensProfileEnable || !lensProfileSetup || !processVersion) stray();
    return s;
  }

 private:
  struct Field {
    enum Kind {
      boolean,
      integer,
      real,
      text,
      integerList,
      circularCorrections,
      gradientCorrections,
      paintCorrections,
      maskGroupCorrections,
      redEyeInfo,
      retouchAreas,
      retouchInfo,
      preset,
      whiteBalance,
      lensProfileEnable,
      lensProfileSetup,
      processVersion,
    } kind;
    std::optional<bool> AdobeDevelopSettings::*boolField = nullptr;
    std::optional<std::int64_t> AdobeDevelopSettings::*intField = nullptr;
    std::optional<double> AdobeDevelopSettings::*realField = nullptr;
    std::optional<std::string> AdobeDevelopSettings::*textField = nullptr;
    std::optional<std::vector<double>> AdobeDevelopSettings::*listField = nullptr;
  };

  // A key's hash from its length and its first and last eight bytes: every text asks for a few
  // hundred keys, and hashing each whole cost more than the rest of the look-up.
  struct KeyHash {
    std::size_t operator()(std::string_view key) const {
      std::uint64_t head = 0, tail = 0;
      if (!key.empty()) std::memcpy(&head, key.data(), std::min<std::size_t>(8, key.size()));
      if (key.size() > 8) std::memcpy(&tail, key.data() + key.size() - 8, 8);
      const std::uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ key.size()) * 0xFF51AFD7ED558CCDULL;
      return static_cast<std::size_t>(mixed ^ (mixed >> 32));
    }
  };
  // The root's keys in open addressing over a table at most half full: every text asks it a few
  // hundred times, and a node map's division and pointer chase were most of each look-up. The
  // first field added under a key holds.
  class FieldMap {
   public:
    void emplace(std::string_view key, Field field) {
      if (find(key)) return;
      added_.emplace_back(key, field);
      // Rebuilt whenever it would be more than half full: only while the table is made, once.
      if (slots_.size() < 2 * added_.size()) {
        std::size_t size = 16;
        while (size < 4 * added_.size()) size *= 2;
        slots_.assign(size, Slot{});
        for (std::size_t k = 0; k < added_.size(); ++k) slots_[freeSlot(added_[k].first)] = Slot{added_[k].first, k};
      } else {
        slots_[freeSlot(key)] = Slot{key, added_.size() - 1};
      }
    }
    const Field* find(std::string_view key) const {
      if (slots_.empty()) return nullptr;
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t at = KeyHash{}(key)&mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.field == kNone) return nullptr;
        if (slot.key == key) return &added_[slot.field].second;
      }
    }

   private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Slot {
      std::string_view key;
      std::size_t field = kNone;
    };
    std::size_t freeSlot(std::string_view key) const {
      const std::size_t mask = slots_.size() - 1;
      std::size_t at = KeyHash{}(key)&mask;
      while (slots_[at].field != kNone) at = (at + 1) & mask;
      return at;
    }
    std::vector<std::pair<std::string_view, Field>> added_;
    std::vector<Slot> slots_;
  };

  static const FieldMap& rootFields() {
    static const FieldMap fields = [] {
      using S = AdobeDevelopSettings;
      FieldMap map;
#define TREMOLINE_LR_SLOT_BOOL(name) map.emplace(#name, Field{.kind = Field::boolean, .boolField = &S::name});
#define TREMOLINE_LR_SLOT_INT(name) map.emplace(#name, Field{.kind = Field::integer, .intField = &S::name});
#define TREMOLINE_LR_SLOT_REAL(name) map.emplace(#name, Field{.kind = Field::real, .realField = &S::name});
#define TREMOLINE_LR_SLOT_TEXT(name) map.emplace(#name, Field{.kind = Field::text, .textField = &S::name});
#define TREMOLINE_LR_SLOT_INT_LIST(name) map.emplace(#name, Field{.kind = Field::integerList, .listField = &S::name});
      TREMOLINE_LR_BOOL_FIELDS(TREMOLINE_LR_SLOT_BOOL)
      TREMOLINE_LR_INT_FIELDS(TREMOLINE_LR_SLOT_INT)
      TREMOLINE_LR_REAL_FIELDS(TREMOLINE_LR_SLOT_REAL)
      TREMOLINE_LR_TEXT_FIELDS(TREMOLINE_LR_SLOT_TEXT)
      TREMOLINE_LR_INT_LIST_FIELDS(TREMOLINE_LR_SLOT_INT_LIST)
#undef TREMOLINE_LR_SLOT_BOOL
#undef TREMOLINE_LR_SLOT_INT
#undef TREMOLINE_LR_SLOT_REAL
#undef TREMOLINE_LR_SLOT_TEXT
#undef TREMOLINE_LR_SLOT_INT_LIST
      map.emplace("CircularGradientBasedCorrections", Field{.kind = Field::circularCorrections});
      map.emplace("GradientBasedCorrections", Field{.kind = Field::gradientCorrections});
      map.emplace("PaintBasedCorrections", Field{.kind = Field::paintCorrections});
      map.emplace("MaskGroupBasedCorrections", Field{.kind = Field::maskGroupCorrections});
      map.emplace("RedEyeInfo", Field{.kind = Field::redEyeInfo});
      map.emplace("RetouchAreas", Field{.kind = Field::retouchAreas});
      map.emplace("RetouchInfo", Field{.kind = Field::retouchInfo});
      map.emplace("Preset", Field{.kind = Field::preset});
      map.emplace("WhiteBalance", Field{.kind = Field::whiteBalance});
      map.emplace("LensProfileEnable", Field{.kind = Field::lensProfileEnable});
      map.emplace("LensProfileSetup", Field{.kind = Field::lensProfileSetup});
      map.emplace("ProcessVersion", Field{.kind = Field::processVersion});
      return map;
    }();
    return fields;
  }

  // The keys whose "{ {" the rewrites turn into a list of tables, in the order they do it; "Dabs"
  // (one brace) goes before them all.
  static int tableListRank(std::string_view key) {
    static constexpr std::array<std::string_view, 10> kKeys{
        "Masks",
        "RedEyeInfo",
        "CorrectionMasks",
        "PaintBasedCorrections",
        "GradientBasedCorrections",
        "CircularGradientBasedCorrections",
        "MaskGroupBasedCorrections",
        "AreaModels",
        "RetouchAreas",
        "RetouchInfo",
    };
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      if (kKeys[k] == key) return static_cast<int>(k);
    }
    return -1;
  }

  [[noreturn]] static void stray() { throw Stray{}; }

  // No byte at or above 0x80 and no vertical tab: eight bytes at a time, as this runs over every
  // byte of every text.
  static bool plainASCII(std::string_view text) {
    std::uint64_t high = 0;
    std::size_t k = 0;
    for (; k + 8 <= text.size(); k += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + k, 8);
      high |= word;
    }
    for (; k < text.size(); ++k) high |= static_cast<unsigned char>(text[k]);
    return (high & 0x8080808080808080ULL) == 0 && std::memchr(text.data(), '\v', text.size()) == nullptr;
  }

  char at(std::size_t position) const { return position < t_.size() ? t_[position] : '\0'; }

  // JSON's blanks: the only ones the rewrites leave for its parser to accept between values.
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool isWordCharacter(char c) {
    // A table: keys are most of a text's bytes.
    static constexpr auto kWord = [] {
      std::array<bool, 256> word{};
      for (int c = 0; c < 256; ++c)
        word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      return word;
    }();
    return kWord[static_cast<unsigned char>(c)];
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  // [\s\d\R\.,d"] of the list rewrite, on ASCII without the vertical tab.
  static bool isListCharacter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || isDigit(c) || c == 'R' || c == '.' ||
           c == ',' || c == 'd' || c == '"';
  }

  // The scans below run on a copy of the position: a store of the member at every byte (the text's
  // bytes may alias it, as far as the compiler knows) was most of their time.
  void skipSpace() {
    std::size_t k = i_;
    while (k < t_.size() && isSpace(t_[k])) ++k;
    i_ = k;
  }
  // The end of the run of `accepted` bytes from `from`.
  template <class Accepted>
  std::size_t runEnd(std::size_t from, Accepted accepted) const {
    while (from < t_.size() && accepted(t_[from])) ++from;
    return from;
  }
  void expect(char c) {
    if (at(i_) != c) stray();
    ++i_;
  }

  // The entries of a table whose "{" was just read, each handed to `onEntry(key, valueStart)`
  // with the position at its value; `valueStart` is just after its "=".
  template <class F>
  void readTable(int depth, F&& onEntry) {
    if (depth > kMaximumJsonDepth) stray();
    skipSpace();
    if (at(i_) == '}') {
      ++i_;
      return;
    }
    bool afterDroppedLine = false;
    while (true) {
      const std::size_t start = i_;
      // The key is the whole run before " =": it must start after a blank.
      if (!afterDroppedLine && (start == 0 || !(isSpace(t_[start - 1]) || t_[start - 1] == '\f'))) stray();
      i_ = runEnd(i_, [](char c) { return isWordCharacter(c); });
      if (i_ == start || at(i_) != ' ' || at(i_ + 1) != '=') stray();
      const std::string_view key = t_.substr(start, i_ - start);
      i_ += 2;
      const std::size_t valueStart = i_;
      afterDroppedLine = false;
      if (at(i_) == ' ' && at(i_ + 1) == '{' && dropsWithItsLine(key)) {
        if (const std::size_t end = droppedLineEnd(i_ + 2)) {
          i_ = end;
          afterDroppedLine = true;
          skipSpace();
          continue;
        }
      }
      skipSpace();
      onEntry(key, valueStart);
      skipSpace();
      if (at(i_) == ',') {
        ++i_;
        skipSpace();
        continue;
      }
      expect('}');
      return;
    }
  }

  // "Group = {" and "SortName = {" are cut out, with their line, wherever they occur.
  static bool dropsWithItsLine(std::string_view key) {
    for (const std::string_view name : {std::string_view("Group"), std::string_view("SortName")}) {
      if (key == name) return true;
      if (key.size() > name.size() && key.substr(key.size() - name.size()) == name) stray();
    }
    return false;
  }

  // The end of "{<body>},<line break>" from `body`, or 0 where the pattern does not match (the
  // table then stays). A body holding another table is left to the rewrites.
  std::size_t droppedLineEnd(std::size_t body) const {
    const std::size_t close = t_.find('}', body);
    if (close == std::string_view::npos || close == body || at(close + 1) != ',') return 0;
    if (t_.substr(body, close - body).find('{') != std::string_view::npos) stray();
    const std::size_t lineBreak = close + 2;
    if (at(lineBreak) == '\r') return at(lineBreak + 1) == '\n' ? lineBreak + 2 : lineBreak + 1;
    if (at(lineBreak) == '\n' || at(lineBreak) == '\f') return lineBreak + 1;
    return 0;
  }

  enum class Shape { list, tableList, table };

  // What a "{" at the current position becomes. `valueStart` is just after the key's "=".
  Shape shapeAt(std::string_view key, std::size_t valueStart) {
    if (at(i_) != '{') stray();
    const bool rightAfterKey = i_ == valueStart + 1 && t_[valueStart] == ' ';
    if (rightAfterKey && at(i_ + 1) == ' ') {
      std::size_t k = i_ + 2;
      while (k < t_.size() && !(t_[k] == ' ' && at(k + 1) == '}') && isListCharacter(t_[k])) ++k;
      if (k < t_.size() && t_[k] == ' ' && at(k + 1) == '}') {
        listEnd_ = k + 1;
        return Shape::list;
      }
    }
    if (rightAfterKey && key == "Dabs") stray();
    if (rightAfterKey && at(i_ + 1) == ' ' && at(i_ + 2) == '{' && tableListRank(key) >= 0) return Shape::tableList;
    return Shape::table;
  }

  // The numbers of a list whose shape was just found, each handed to `onNumber`.
  template <class F>
  void readList(int depth, F&& onNumber) {
    if (depth + 1 > kMaximumJsonDepth) stray();
    const std::size_t end = listEnd_;
    ++i_;
    skipSpace();
    if (i_ < end) {
      while (true) {
        onNumber(readNumber());
        skipSpace();
        if (i_ >= end) break;
        expect(',');
        skipSpace();
      }
    }
    if (i_ != end) stray();
    ++i_;
    converted_.emplace_back(end, -1);
  }

  // The tables of a list of tables in a table at `depth`, each just after its "{" handed to
  // `onTable(its depth)`.
  template <class F>
  void readTableList(std::string_view key, int depth, F&& onTable) {
    const int rank = tableListRank(key);
    if (depth + 1 > kMaximumJsonDepth) stray();
    const std::size_t body = i_ + 3;
    i_ = body;
    std::size_t entryClose = 0;
    while (true) {
      onTable(depth + 2);
      entryClose = i_ - 1;
      skipSpace();
      if (at(i_) != ',') break;
      ++i_;
      skipSpace();
      expect('{');
    }
    if (i_ != entryClose + 2 || at(entryClose + 1) != ' ' || at(entryClose + 2) != '}') stray();
    // The rewrite ends the list at the first "} }" that the list rewrites before it did not turn
    // into "] }" or "} ]": it must be this one.
    for (std::size_t p = t_.find("} }", body); p < entryClose; p = t_.find("} }", p + 1)) {
      if (!convertedBefore(p, rank) && !convertedBefore(p + 2, rank)) stray();
    }
    i_ = entryClose + 3;
    converted_.emplace_back(entryClose + 2, rank);
  }

  bool convertedBefore(std::size_t position, int rank) const {
    const auto found = std::lower_bound(converted_.begin(), converted_.end(), std::pair(position, -2));
    return found != converted_.end() && found->first == position && found->second < rank;
  }

  void skipValue(std::string_view key, std::size_t valueStart, int depth) {
    const char c = at(i_);
    if (c == '"') {
      readString();
    } else if (c == 't' || c == 'f') {
      readBool();
    } else if (c == '-' || isDigit(c)) {
      readNumber();
    } else {
      switch (shapeAt(key, valueStart)) {
        case Shape::list:
          return readList(depth, [](const Number&) {});
        case Shape::tableList:
          return readTableList(key, depth, [this](int inner) { skipTable(inner); });
        case Shape::table:
          ++i_;
          return skipTable(depth + 1);
      }
    }
  }

  void skipTable(int depth) {
    readTable(depth, [&](std::string_view key, std::size_t valueStart) { skipValue(key, valueStart, depth); });
  }

  std::string_view readString() {
    expect('"');
    const std::size_t start = i_;
    std::size_t k = start;
    while (true) {
      const char c = at(k);
      if (c == '"') break;
      // Escapes differ between Lua and JSON; a " =" inside would be taken for a key.
      if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || (c == ' ' && at(k + 1) == '=')) stray();
      ++k;
    }
    i_ = k + 1;
    return t_.substr(start, k - start);
  }

  bool readBool() {
    if (t_.substr(i_, 4) == "true") {
      i_ += 4;
      return true;
    }
    if (t_.substr(i_, 5) == "false") {
      i_ += 5;
      return false;
    }
    stray();
  }

  struct Number {
    bool integral = true;
    std::int64_t integer = 0;
    double real = 0;
  };

  // A number as JSON writes it; one beyond the 64-bit range or beyond a double's is left to the
  // JSON road.
  Number readNumber() {
    const std::size_t start = i_;
    if (at(i_) == '-') ++i_;
    if (at(i_) == '0') {
      ++i_;
    } else if (isDigit(at(i_))) {
      i_ = runEnd(i_, [](char c) { return isDigit(c); });
    } else {
      stray();
    }
    Number number;
    if (at(i_) == '.') {
      ++i_;
      if (!isDigit(at(i_))) stray();
      i_ = runEnd(i_, [](char c) { return isDigit(c); });
      number.integral = false;
    }
    if (at(i_) == 'e' || at(i_) == 'E') {
      ++i_;
      if (at(i_) == '+' || at(i_) == '-') ++i_;
      if (!isDigit(at(i_))) stray();
      i_ = runEnd(i_, [](char c) { return isDigit(c); });
      number.integral = false;
    }
    const char* first = t_.data() + start;
    const char* last = t_.data() + i_;
    if (number.integral) {
      const auto [end, error] = std::from_chars(first, last, number.integer);
      if (error != std::errc() || end != last) stray();
      number.real = static_cast<double>(number.integer);
    } else {
      const auto [end, error] = std::from_chars(first, last, number.real);
      if (error != std::errc() || end != last) stray();
    }
    return number;
  }

  static std::int64_t wholeNumber(const Number& number) {
    if (number.integral) return number.integer;
    const double value = number.real;
    if (!std::isfinite(value) || std::trunc(value) != value || value < -9.2233720368547758e18 ||
        value >= 9.2233720368547758e18) {
      stray();
    }
    return static_cast<std::int64_t>(value);
  }

  std::int64_t readInteger() {
    if (at(i_) != '-' && !isDigit(at(i_))) stray();
    return wholeNumber(readNumber());
  }
  double readReal() {
    if (at(i_) != '-' && !isDigit(at(i_))) stray();
    return readNumber().real;
  }

  // A curve's point list: Lightroom writes whole steps of 1/255, our writer a point between two.
  std::vector<double> readNumberList(std::string_view key, std::size_t valueStart, int depth) {
    if (shapeAt(key, valueStart) != Shape::list) stray();
    std::vector<double> numbers;
    readList(depth, [&](const Number& number) {
      numbers.push_back(number.integral ? static_cast<double>(number.integer) : number.real);
    });
    return numbers;
  }

  // A list of tables of `Entry`, each entry's fields handed to `onField(entry, key, valueStart,
  // depth)`; `onField` sets seen_ when it reads the entry's required field.
  template <class Entry, class F>
  std::vector<Entry> readEntries(std::string_view key, std::size_t valueStart, int depth, F&& onField,
                                 bool required = true) {
    std::vector<Entry> entries;
    switch (shapeAt(key, valueStart)) {
      case Shape::list:
        readList(depth, [](const Number&) { stray(); });
        return entries;
      case Shape::table:
        stray();
      case Shape::tableList:
        break;
    }
    readTableList(key, depth, [&](int inner) {
      Entry entry;
      seen_ = false;
      readTable(inner, [&](std::string_view name, std::size_t fieldStart) { onField(entry, name, fieldStart, inner); });
      if (required && !seen_) stray();
      entries.push_back(std::move(entry));
    });
    return entries;
  }

  template <class Correction>
  void readCorrectionField(Correction& entry, std::string_view name, std::size_t fieldStart, int depth) {
    if (name == "CorrectionActive") {
      entry.CorrectionActive = readBool();
      seen_ = true;
    } else if (name == "What") {
      entry.What = std::string(readString());
    } else {
      skipValue(name, fieldStart, depth);
    }
  }

  template <class Correction>
  std::vector<Correction> readCorrections(std::string_view key, std::size_t valueStart) {
    return readEntries<Correction>(key, valueStart, 1,
                                   [this](Correction& entry, std::string_view name, std::size_t fieldStart, int depth) {
                                     readCorrectionField(entry, name, fieldStart, depth);
                                   });
  }

  LRPreset readPreset(std::string_view key, std::size_t valueStart) {
    if (shapeAt(key, valueStart) != Shape::table) stray();
    ++i_;
    LRPreset preset;
    readTable(2, [&](std::string_view name, std::size_t fieldStart) {
      if (name == "Amount") {
        preset.Amount = readReal();
      } else if (name == "Cluster") {
        preset.Cluster = std::string(readString());
      } else if (name == "Name") {
        preset.Name = std::string(readString());
      } else if (name == "UUID") {
        preset.UUID = std::string(readString());
      } else if (name == "Parameters") {
        if (shapeAt(name, fieldStart) != Shape::table) stray();
        ++i_;
        LRPresetParameters parameters;
        readTable(3, [&](std::string_view field, std::size_t fieldAt) {
          if (field == "ToneCurveName") {
            parameters.ToneCurveName = std::string(readString());
          } else if (field == "ToneCurveName2012") {
            parameters.ToneCurveName2012 = std::string(readString());
          } else if (field == "ToneCurvePV2012") {
            parameters.ToneCurvePV2012 = readNumberList(field, fieldAt, 3);
          } else if (field == "ToneCurvePV2012Blue") {
            parameters.ToneCurvePV2012Blue = readNumberList(field, fieldAt, 3);
          } else if (field == "ToneCurvePV2012Green") {
            parameters.ToneCurvePV2012Green = readNumberList(field, fieldAt, 3);
          } else if (field == "ToneCurvePV2012Red") {
            parameters.ToneCurvePV2012Red = readNumberList(field, fieldAt, 3);
          } else if (field == "Version") {
            parameters.Version = std::string(readString());
          } else if (field == "Vibrance") {
            parameters.Vibrance = readInteger();
          } else {
            skipValue(field, fieldAt, 3);
          }
        });
        preset.Parameters = std::move(parameters);
      } else {
        skipValue(name, fieldStart, 2);
      }
    });
    return preset;
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::size_t listEnd_ = 0;
  bool seen_ = false;
  // The closing braces the list rewrites turn into "]", by position, with the rank of the rewrite
  // (-1: the plain lists, before all others).
  std::vector<std::pair<std::size_t, int>> converted_;
};

}  // namespace

std::optional<AdobeDevelopSettings> decodeDevelopTextDirectly(std::string_view text) {
  if (text.rfind("s = { ", 0) != 0 || text.size() > kMaximumTextSize) return std::nullopt;
  try {
    return DirectDecoder(text.substr(text.find('=') + 1)).decode();
  } catch (const DirectDecoder::Stray&) {
    return std::nullopt;
  }
}

}  // namespace tremoline::kit
