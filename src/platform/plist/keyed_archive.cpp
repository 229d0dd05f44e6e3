/*
 * Turns keyed archives into plain property-list values and back. For reading, `decodeTop` checks
 * the outer dictionary and then lets one `Decoder` replace uid references by the objects they
 * point at in "$objects", recursively. For writing, an `Encoder` takes a value apart depth first,
 * appends its parts to a flat object list and refers to them by uid; `finish` then wraps that list
 * and must come last. The byte and file overloads parse first and then take the same decoding
 * path. Failures found here are thrown as `PlistError`.
 */
#include "platform/plist/keyed_archive.h"

#include <array>
#include <cstdio>
#include <map>
#include <vector>

namespace tremoline::platform {
namespace {

// Sets and ordered sets decode to arrays in stored order. The set class is not kept, so encoding
// the result writes an NSArray.
constexpr std::string_view kArrayClasses[] = {"NSArray",      "NSMutableArray", "NSSet",
                                              "NSMutableSet", "NSOrderedSet",   "NSMutableOrderedSet"};
constexpr std::string_view kDictClasses[] = {"NSDictionary", "NSMutableDictionary"};
constexpr std::string_view kStringClasses[] = {"NSString", "NSMutableString"};
constexpr std::string_view kDataClasses[] = {"NSData", "NSMutableData"};

template <std::size_t N>
bool oneOf(std::string_view name, const std::string_view (&list)[N]) {
  for (auto n : list) {
    if (n == name) return true;
  }
  return false;
}

PlistValue nullValue() { return PlistDict{{"$null", PlistValue(true)}}; }

// The marker must be the sole entry: a dictionary that has "$null" beside other keys is ordinary
// data and is kept.
bool isNull(const PlistValue& v) {
  auto b = v.booleanValue("$null");
  return b && *b && v.dict()->size() == 1;
}

// Holds references to the object list and options and a view of the name, so all three must
// outlive it. The value count runs on across calls, which makes `maxValues` a limit for the whole
// archive when one decoder serves all top entries.
class Decoder {
 public:
  Decoder(const PlistArray& objects, const KeyedArchiveOptions& options, std::string_view sourceName)
      : objects_(objects), options_(options), sourceName_(sourceName), onStack_(objects.size(), 0) {}

  [[noreturn]] void fail(const std::string& why) const {
    throw PlistError("The keyed archive " + std::string(sourceName_) + " cannot be decoded: " + why);
  }

  // Decodes a field value: a reference is followed; anything else is an inline value.
  PlistValue value(const PlistValue& v, std::size_t depth) {
    // `object` does its own counting, so a followed reference is not counted twice.
    if (auto uid = v.uid()) return object(uid->value, depth);
    produced();
    return v;
  }

  PlistValue object(std::uint64_t index, std::size_t depth) {
    // The range test must come first, because the index is used on `onStack_` and `objects_`
    // below.
    if (index >= objects_.size()) fail("reference " + std::to_string(index) + " points past the object list");
    if (depth > options_.maxDepth) fail("objects are nested deeper than " + std::to_string(options_.maxDepth));
    // Catches an object met again while it is still being decoded. Two siblings may share one
    // object: it is decoded anew for each, and the value count bounds that repetition.
    if (onStack_[index]) fail("object " + std::to_string(index) + " refers to itself");
    produced();
    const PlistValue& raw = objects_[index];
    // Slot 0 stands for nil. The text "$null" in another slot is an ordinary string.
    if (index == 0 && raw.string() && *raw.string() == "$null") return nullValue();
    const PlistValue* classRef = raw.find("$class");
    if (!raw.isDict() || !classRef) {
      // Returning it would hand the caller a uid in place of a value.
      if (raw.isUid()) fail("object " + std::to_string(index) + " is a bare reference");
      return raw;  // strings and numbers are stored inline
    }
    onStack_[index] = 1;
    // Clears the mark on return and on a throw alike, so a later sibling can refer to the same
    // object.
    struct Pop {
      std::vector<std::uint8_t>& s;
      std::uint64_t i;
      ~Pop() { s[i] = 0; }
    } pop{onStack_, index};
    std::string name = className(*classRef);
    return decodeObject(name, raw, depth);
  }

 private:
  void produced() {
    // With a limit of 3, the third value passes and the fourth throws.
    if (++count_ > options_.maxValues) fail("more than " + std::to_string(options_.maxValues) + " values");
  }

  // Reads the class entry directly, outside the depth and value counts. "$classes" is not
  // consulted, so a subclass is not accepted on the strength of its superclass.
  std::string className(const PlistValue& ref) const {
    auto uid = ref.uid();
    if (!uid || uid->value >= objects_.size()) fail("an object has no valid class reference");
    const PlistValue& cls = objects_[uid->value];
    auto name = cls.stringValue("$classname");
    if (!name) fail("a class entry has no $classname");
    return *name;
  }

  // The result points into the archive, not at a copy, and lives as long as the archive does.
  const PlistArray& refs(const PlistValue& raw, std::string_view key, const std::string& cls) const {
    const PlistValue* v = raw.find(key);
    if (!v || !v->array()) fail("an " + cls + " has no " + std::string(key) + " list");
    return *v->array();
  }

  // The built-in classes are tried before `allowedClasses`, so they need no entry there. Children
  // are decoded one level deeper through `value`, which leads back here for nested objects.
  PlistValue decodeObject(const std::string& name, const PlistValue& raw, std::size_t depth) {
    if (oneOf(name, kArrayClasses)) {
      PlistArray out;
      for (const auto& r : refs(raw, "NS.objects", name)) out.push_back(value(r, depth + 1));
      return out;
    }
    if (oneOf(name, kDictClasses)) {
      const auto& keys = refs(raw, "NS.keys", name);
      const auto& values = refs(raw, "NS.objects", name);
      // The loop uses one index for both lists, so they must be equally long.
      if (keys.size() != values.size()) fail("an " + name + " has different numbers of keys and values");
      PlistDict out;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        PlistValue key = value(keys[i], depth + 1);
        // A nil key also ends here, since it decodes to the null dictionary.
        if (!key.string()) fail("an " + name + " has a key that is not a string");
        // When a key repeats, the last value wins. Null values stay as markers here, unlike the
        // nil fields of custom objects.
        out.insert_or_assign(*key.string(), value(values[i], depth + 1));
      }
      return out;
    }
    if (oneOf(name, kStringClasses)) {
      if (auto s = raw.stringValue("NS.string")) return *s;
      if (const auto* b = raw.find("NS.bytes"); b && b->data())
        return std::string(b->data()->begin(), b->data()->end());
      fail("an " + name + " has no text");
    }
    if (oneOf(name, kDataClasses)) {
      const PlistValue* d = raw.find("NS.data");
      if (!d) fail("an " + name + " has no bytes");
      // The bytes may sit in the entry itself or behind a reference, which is followed below and
      // must lead to data.
      if (d->data()) return *d->data();
      PlistValue inner = value(*d, depth + 1);
      if (!inner.data()) fail("an " + name + " has no bytes");
      return inner;
    }
    if (name == "NSDate") {
      auto t = raw.realValue("NS.time");
      if (!t) fail("an NSDate has no time");
      return PlistDate{*t};
    }
    if (name == "NSNull") return nullValue();
    if (name == "NSURL") {
      const PlistValue* base = raw.find("NS.base");
      const PlistValue* relative = raw.find("NS.relative");
      if (!relative) fail("an NSURL has no text");
      PlistValue rel = value(*relative, depth + 1);
      if (!rel.string()) fail("an NSURL has no text");
      // A base that refers to nil decodes to a dictionary, not a string, so the relative text is
      // returned alone. Otherwise the texts are joined with a slash if neither side has one: "a/b"
      // and "c" give "a/b/c".
      if (base) {
        PlistValue b = value(*base, depth + 1);
        if (b.string() && !b.string()->empty()) {
          std::string joined = *b.string();
          if (!joined.ends_with('/') && !rel.string()->starts_with('/')) joined += "/";
          return joined + *rel.string();
        }
      }
      return *rel.string();
    }
    if (name == "NSUUID") {
      const PlistValue* b = raw.find("NS.uuidbytes");
      if (!b || !b->data() || b->data()->size() != 16) fail("an NSUUID has no 16 bytes");
      const auto& u = *b->data();
      // 32 hex digits, 4 dashes and the terminating zero make 37.
      char text[37];
      std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", u[0],
                    u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
      return std::string(text);
    }
    // Checked before the fields are touched, so a refused object costs no decoding of its
    // contents.
    if (options_.allowedClasses.find(name) == options_.allowedClasses.end()) {
      fail("objects of the class " + name + " are not allowed");
    }
    PlistDict out;
    for (const auto& [key, field] : *raw.dict()) {
      // This uid points at the class entry, which is not a field; the name is put in its place
      // after the loop.
      if (key == "$class") continue;
      PlistValue v = value(field, depth + 1);
      if (isNull(v)) continue;  // a nil field is simply absent
      out.insert_or_assign(key, std::move(v));
    }
    out.insert_or_assign("$class", PlistValue(name));
    return out;
  }

  const PlistArray& objects_;
  const KeyedArchiveOptions& options_;
  std::string_view sourceName_;
  // One mark per archive object, set while that object is on the current decoding path.
  std::vector<std::uint8_t> onStack_;
  std::size_t count_ = 0;
};

class Encoder {
 public:
  // Occupies slot 0, which the decoder reads as nil, so real objects start at 1.
  Encoder() { objects_.push_back(PlistValue("$null")); }

  // Children are added before their parent, since the parent stores their uids. For the array
  // ["a"], the string gets 1, the NSArray class entry 2 and the array 3. Equal values are not
  // merged; class entries are.
  PlistUid object(const PlistValue& v, std::size_t depth = 0) {
    // Bounds the recursion. This is looser than the default decoding depth: a value nested 200
    // deep can be written but needs a raised `maxDepth` to be read.
    if (depth > 512) throw PlistError("The value to archive is nested too deeply");
    switch (v.type()) {
      case PlistValue::Type::string:
      case PlistValue::Type::integer:
      case PlistValue::Type::real:
      case PlistValue::Type::boolean:
        return add(v);
      case PlistValue::Type::data:
        return add(PlistDict{{"NS.data", v}, {"$class", PlistValue(classRef("NSData"))}});
      case PlistValue::Type::date:
        return add(PlistDict{{"NS.time", PlistValue(v.date()->secondsSinceReferenceDate)},
                             {"$class", PlistValue(classRef("NSDate"))}});
      case PlistValue::Type::array: {
        PlistArray refs;
        for (const auto& e : *v.array()) refs.push_back(PlistValue(object(e, depth + 1)));
        return add(PlistDict{{"NS.objects", PlistValue(std::move(refs))}, {"$class", PlistValue(classRef("NSArray"))}});
      }
      case PlistValue::Type::dict: {
        const PlistDict& d = *v.dict();
        // A string under "$class" makes the dictionary an object of that class, the form in which
        // the decoder returns custom objects.
        if (auto cls = v.stringValue("$class")) {
          PlistDict fields;
          for (const auto& [key, field] : d) {
            if (key == "$class") continue;
            if (field.isInteger() || field.isReal() || field.isBoolean()) {
              fields.insert_or_assign(key, field);  // scalars are stored inline, like encodeInteger:forKey:
            } else {
              fields.insert_or_assign(key, PlistValue(object(field, depth + 1)));
            }
          }
          fields.insert_or_assign("$class", PlistValue(classRef(*cls)));
          return add(std::move(fields));
        }
        PlistArray keys, values;
        for (const auto& [key, field] : d) {
          // Key and value are appended in the same pass, which keeps the two lists parallel as
          // decoding requires.
          keys.push_back(PlistValue(object(PlistValue(key), depth + 1)));
          values.push_back(PlistValue(object(field, depth + 1)));
        }
        return add(PlistDict{{"NS.keys", PlistValue(std::move(keys))},
                             {"NS.objects", PlistValue(std::move(values))},
                             {"$class", PlistValue(classRef("NSDictionary"))}});
      }
      case PlistValue::Type::uid:
        // Written out, it would be taken for a reference into the object list.
        throw PlistError("A uid cannot be archived as a value");
    }
    throw PlistError("Unsupported value to archive");
  }

  // Moves the object list out, so the encoder is spent afterwards.
  PlistValue finish(PlistDict top) {
    return PlistDict{{"$version", PlistValue(100000)},
                     {"$archiver", PlistValue("NSKeyedArchiver")},
                     {"$top", PlistValue(std::move(top))},
                     {"$objects", PlistValue(std::move(objects_))}};
  }

 private:
  PlistUid add(PlistValue v) {
    objects_.push_back(std::move(v));
    return PlistUid{objects_.size() - 1};
  }
  // Writes one class entry per name and reuses its uid. The hierarchy is given as the name
  // followed by NSObject, whatever the class is.
  PlistUid classRef(const std::string& name) {
    if (auto it = classes_.find(name); it != classes_.end()) return it->second;
    PlistUid uid = add(PlistDict{{"$classname", PlistValue(name)},
                                 {"$classes", PlistValue(PlistArray{PlistValue(name), PlistValue("NSObject")})}});
    classes_.emplace(name, uid);
    return uid;
  }

  PlistArray objects_;
  std::map<std::string, PlistUid> classes_;
};

}  // namespace

PlistDict KeyedArchive::decodeTop(const PlistValue& archive, const KeyedArchiveOptions& options,
                                  std::string_view sourceName) {
  // Returns the error instead of throwing it, so the `throw` stays visible at each check.
  auto fail = [&](const std::string& why) -> PlistError {
    return PlistError("The keyed archive " + std::string(sourceName) + " cannot be decoded: " + why);
  };
  if (!archive.isDict()) throw fail("it is not a dictionary");
  auto archiver = archive.stringValue("$archiver");
  // The entry has to be a string, but its text is not compared.
  if (!archiver) throw fail("it has no $archiver");
  const PlistValue* objects = archive.find("$objects");
  const PlistValue* top = archive.find("$top");
  if (!objects || !objects->array()) throw fail("it has no $objects list");
  if (!top || !top->dict()) throw fail("it has no $top dictionary");
  // One decoder serves all entries, so they draw on the same value budget.
  Decoder decoder(*objects->array(), options, sourceName);
  PlistDict out;
  for (const auto& [key, ref] : *top->dict()) {
    PlistValue v = decoder.value(ref, 0);
    if (isNull(v)) continue;
    out.insert_or_assign(key, std::move(v));
  }
  return out;
}

PlistValue KeyedArchive::decodeRoot(const PlistValue& archive, const KeyedArchiveOptions& options,
                                    std::string_view sourceName) {
  PlistDict top = decodeTop(archive, options, sourceName);
  auto it = top.find("root");
  // Also reached when "root" is nil, because `decodeTop` leaves nil entries out.
  if (it == top.end()) {
    throw PlistError("The keyed archive " + std::string(sourceName) + " cannot be decoded: it has no root object");
  }
  return std::move(it->second);
}

PlistDict KeyedArchive::decodeTop(std::span<const std::uint8_t> bytes, const KeyedArchiveOptions& options,
                                  std::string_view sourceName) {
  return decodeTop(Plist::parse(bytes, sourceName, options.plistLimits), options, sourceName);
}

PlistDict KeyedArchive::decodeTop(const PlistData& bytes, const KeyedArchiveOptions& options,
                                  std::string_view sourceName) {
  // The explicit span selects the other overload; passing `bytes` itself would call this function
  // again without end.
  return decodeTop(std::span<const std::uint8_t>(bytes), options, sourceName);
}

PlistDict KeyedArchive::decodeFile(const std::filesystem::path& file, const KeyedArchiveOptions& options) {
  return decodeTop(Plist::read(file, options.plistLimits), options, file.string());
}

PlistValue KeyedArchive::encode(const PlistDict& top) {
  // Shared by all entries, so their uids index one list and their class entries are reused.
  Encoder encoder;
  PlistDict refs;
  for (const auto& [key, value] : top) refs.insert_or_assign(key, PlistValue(encoder.object(value)));
  return encoder.finish(std::move(refs));
}

PlistValue KeyedArchive::encodeRoot(const PlistValue& root) { return encode(PlistDict{{"root", root}}); }

PlistData KeyedArchive::encodeToBytes(const PlistDict& top) {
  return Plist::serialize(encode(top), PlistFormat::binary);
}

}  // namespace tremoline::platform
