/*
 * Writes an IPTC record as JSON text and reads it back. toJSON and fromJSON walk the same six
 * sections with the same key names, so a field added to one must be added to the other or it is
 * lost in the round trip. Absent fields are left out on writing and stay absent on reading, while
 * empty texts and empty lists are written as they are. A rejected input ends in fail, which throws
 * IPTCDecodingError.
 */
#include "kit/metadata/iptc.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tremoline::kit {

namespace {

using nlohmann::ordered_json;

// Tests the optional and not the text, so an empty text is written as "" and just an absent one
// leaves no key.
void putText(ordered_json& object, const char* key, const IPTC::Text& value) {
  if (value) object[key] = *value;
}
void putTexts(ordered_json& object, const char* key, const IPTC::Texts& value) {
  if (value) object[key] = *value;
}

[[noreturn]] void fail(const std::string& what) { throw IPTCDecodingError("IPTC JSON is not valid: " + what); }

// A JSON null counts as a missing member, so the callers handle one null pointer for both cases.
// The pointer leads into the object passed in and must not outlive it.
const ordered_json* member(const ordered_json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

void readText(const ordered_json& object, const char* key, IPTC::Text& out) {
  const ordered_json* value = member(object, key);
  if (!value) return;
  if (!value->is_string()) fail(std::string("\"") + key + "\" is not a string");
  out = value->get<std::string>();
}

void readTexts(const ordered_json& object, const char* key, IPTC::Texts& out) {
  const ordered_json* value = member(object, key);
  if (!value) return;
  if (!value->is_array()) fail(std::string("\"") + key + "\" is not an array");
  // The texts are collected locally first, so a bad element halfway through leaves out untouched.
  // An empty array gives an empty list, not an absent one.
  std::vector<std::string> texts;
  for (const auto& element : *value) {
    if (!element.is_string()) fail(std::string("\"") + key + "\" holds an element that is not a string");
    texts.push_back(element.get<std::string>());
  }
  out = std::move(texts);
}

// Unlike member, this treats a missing or null section as an error, since toJSON writes all six
// sections even when they have no fields.
const ordered_json& memberObject(const ordered_json& top, const char* key) {
  auto it = top.find(key);
  if (it == top.end()) fail(std::string("member \"") + key + "\" is missing");
  if (!it->is_object()) fail(std::string("member \"") + key + "\" is not an object");
  return *it;
}

}  // namespace

// ordered_json keeps insertion order, so the output follows the order of the calls below. Each
// section starts as an explicit object: a default-made value without fields would be written as
// null, which memberObject rejects on reading. The text is indented by two spaces, and non-ASCII
// characters stay UTF-8 instead of becoming escapes.
std::string IPTC::toJSON() const {
  ordered_json top = ordered_json::object();
  ordered_json c = ordered_json::object();
  putText(c, "headline", content.headline);
  putText(c, "description", content.description);
  putTexts(c, "subjectCode", content.subjectCode);
  putTexts(c, "descriptionWriter", content.descriptionWriter);
  putText(c, "category", content.category);
  putTexts(c, "otherCategories", content.otherCategories);
  putTexts(c, "keywords", content.keywords);
  putTexts(c, "faces", content.faces);
  putTexts(c, "events", content.events);
  putTexts(c, "userfields", content.userfields);
  top["content"] = c;

  ordered_json k = ordered_json::object();
  putTexts(k, "creator", contact.creator);
  putText(k, "jobTitle", contact.jobTitle);
  putText(k, "address", contact.address);
  putText(k, "city", contact.city);
  putText(k, "stateProvince", contact.stateProvince);
  putText(k, "postalCode", contact.postalCode);
  putText(k, "country", contact.country);
  putText(k, "phone", contact.phone);
  putText(k, "email", contact.email);
  putText(k, "website", contact.website);
  top["contact"] = k;

  ordered_json i = ordered_json::object();
  if (image.dateCreated) i["dateCreated"] = metaDateToReferenceSeconds(*image.dateCreated);
  putTexts(i, "intellectualGenre", image.intellectualGenre);
  putTexts(i, "iptcScene", image.iptcScene);
  putText(i, "location", image.location);
  putText(i, "city", image.city);
  putText(i, "stateProvince", image.stateProvince);
  putText(i, "country", image.country);
  putText(i, "countryIsoCode", image.countryIsoCode);
  top["image"] = i;

  ordered_json s = ordered_json::object();
  putText(s, "title", status.title);
  putText(s, "jobIdentifier", status.jobIdentifier);
  putText(s, "instructions", status.instructions);
  putTexts(s, "creditLine", status.creditLine);
  putText(s, "source", status.source);
  top["status"] = s;

  ordered_json r = ordered_json::object();
  putText(r, "copyright", copyright.copyright);
  putText(r, "usageTerms", copyright.usageTerms);
  putText(r, "copyrightInfoUrl", copyright.copyrightInfoUrl);
  // The test asks whether a status is known, not what it is, so a known false is written as false.
  if (copyright.marked) r["marked"] = *copyright.marked;
  top["copyright"] = r;

  ordered_json e = ordered_json::object();
  putTexts(e, "peopleShown", extended.peopleShown);
  putText(e, "event", extended.event);
  top["extended"] = e;
  // Invalid UTF-8 in a text is replaced rather than aborting the write.
  return top.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// The record is a local filled section by section, so the caller gets a whole record or an
// exception. Keys that are not asked for are passed over without an error.
IPTC IPTC::fromJSON(const std::string& json) {
  ordered_json top;
  try {
    top = ordered_json::parse(json);
  } catch (const ordered_json::exception& error) {
    fail(error.what());
  }
  if (!top.is_object()) fail("the top level is not an object");
  IPTC record;
  const auto& c = memberObject(top, "content");
  readText(c, "headline", record.content.headline);
  readText(c, "description", record.content.description);
  readTexts(c, "subjectCode", record.content.subjectCode);
  readTexts(c, "descriptionWriter", record.content.descriptionWriter);
  readText(c, "category", record.content.category);
  readTexts(c, "otherCategories", record.content.otherCategories);
  readTexts(c, "keywords", record.content.keywords);
  readTexts(c, "faces", record.content.faces);
  readTexts(c, "events", record.content.events);
  readTexts(c, "userfields", record.content.userfields);

  const auto& k = memberObject(top, "contact");
  readTexts(k, "creator", record.contact.creator);
  readText(k, "jobTitle", record.contact.jobTitle);
  readText(k, "address", record.contact.address);
  readText(k, "city", record.contact.city);
  readText(k, "stateProvince", record.contact.stateProvince);
  readText(k, "postalCode", record.contact.postalCode);
  readText(k, "country", record.contact.country);
  readText(k, "phone", record.contact.phone);
  readText(k, "email", record.contact.email);
  readText(k, "website", record.contact.website);

  const auto& i = memberObject(top, "image");
  if (const ordered_json* date = member(i, "dateCreated")) {
    if (!date->is_number()) fail("\"dateCreated\" is not a number");
    double seconds = date->get<double>();
    constexpr double referenceToUnix = 978307200.0;  // the stored seconds count from 2001-01-01 UTC
    // The range is checked before the conversion, on seconds counted from 1970: a stored 0 is
    // tested as 978307200, and a stored 86400, one day later, as 978393600.
    if (!metaDateHolds(seconds + referenceToUnix)) fail("\"dateCreated\" is out of range");
    record.image.dateCreated = metaDateFromReferenceSeconds(seconds);
  }
  readTexts(i, "intellectualGenre", record.image.intellectualGenre);
  readTexts(i, "iptcScene", record.image.iptcScene);
  readText(i, "location", record.image.location);
  readText(i, "city", record.image.city);
  readText(i, "stateProvince", record.image.stateProvince);
  readText(i, "country", record.image.country);
  readText(i, "countryIsoCode", record.image.countryIsoCode);

  const auto& s = memberObject(top, "status");
  readText(s, "title", record.status.title);
  readText(s, "jobIdentifier", record.status.jobIdentifier);
  readText(s, "instructions", record.status.instructions);
  readTexts(s, "creditLine", record.status.creditLine);
  readText(s, "source", record.status.source);

  const auto& r = memberObject(top, "copyright");
  readText(r, "copyright", record.copyright.copyright);
  readText(r, "usageTerms", record.copyright.usageTerms);
  readText(r, "copyrightInfoUrl", record.copyright.copyrightInfoUrl);
  if (const ordered_json* marked = member(r, "marked")) {
    // Just true and false pass; 0, 1 and the text "true" are rejected.
    if (!marked->is_boolean()) fail("\"marked\" is not a boolean");
    record.copyright.marked = marked->get<bool>();
  }

  const auto& e = memberObject(top, "extended");
  readTexts(e, "peopleShown", record.extended.peopleShown);
  readText(e, "event", record.extended.event);
  return record;
}

}  // namespace tremoline::kit
