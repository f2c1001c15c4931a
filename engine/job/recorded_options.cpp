/*
 * Copies a job's recorded generic options from option templates into the real contexts, gathers
 * its private options into a dictionary for an open call, copies such dictionaries and logs the
 * entries an open call left unused.
 */
#include "job/recorded_options.h"

#include "base/text.h"

namespace quorbel {

void ApplyRecordedOptions(const TCustomFFmpeg& job, void* target, void* templateContext, int mask) {
  // Without a template no recorded option can apply, so nothing is copied.
  if (templateContext == nullptr) return;
  for (const std::string& name : job.settings.recordedOptionNames) {
    // A name the template lacks, or has without every mask bit set, is skipped, so an audio option
    // never reaches a video context.
    if (av_opt_find(templateContext, name.c_str(), nullptr, mask, 0) == nullptr) continue;
    uint8_t* text = nullptr;
    if (av_opt_get(templateContext, name.c_str(), 0, &text) < 0) continue;
    // av_opt_get returns newly allocated text; owning it frees it after the set, even when the set
    // fails.
    const AvStringPtr owned(reinterpret_cast<char*>(text));
    av_opt_set(target, name.c_str(), owned.get(), 0);
  }
}

DictionaryPtr PrivateOptionsFor(const TCustomFFmpeg& job, uint32_t targets) {
  AVDictionary* options = nullptr;
  for (const PrivateOption& option : job.settings.privateOptions) {
    // An option goes in when its targets share any bit with the asked ones; a later option of the
    // same name replaces the earlier one.
    if ((option.targets & targets) != 0) av_dict_set(&options, option.name.c_str(), option.value.c_str(), 0);
  }
  return DictionaryPtr(options);
}

DictionaryPtr CopyOptions(const AVDictionary* options) {
  AVDictionary* copy = nullptr;
  av_dict_copy(&copy, options, 0);
  return DictionaryPtr(copy);
}

void LogUnusedOptions(TCustomFFmpeg& job, const AVDictionary* unused, const std::string& owner) {
  const AVDictionaryEntry* entry = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the last entry back
  // steps on, so each leftover is logged once.
  while ((entry = av_dict_get(unused, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
    job.Log(0, StrPrintf("Option '%s' was not used by %s", entry->key, owner.c_str()));
  }
}

}  // namespace quorbel
