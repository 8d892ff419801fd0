// The page's words against what it is sent: every cause the engine can end an
// update with, and every key its script asks for, has words in both languages.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "dashboard/routes.h"
#include "engine/update_cause.h"
#include "texts/dashboard.h"

namespace kvdash {
namespace {

const texts::dashboard::PageText* pageText(const std::string& key) {
  for (const texts::dashboard::PageText& text : texts::dashboard::pageTexts()) {
    if (text.key == key) {
      return &text;
    }
  }
  return nullptr;
}

void expectBothLanguages(const std::string& key) {
  const texts::dashboard::PageText* text = pageText(key);
  ASSERT_NE(text, nullptr) << key << " has no words";
  EXPECT_FALSE(text->ja.empty()) << key;
  EXPECT_FALSE(text->en.empty()) << key;
}

TEST(PageTexts, NameEveryCauseOfTheEngineInJapaneseAndEnglish) {
  for (int value = 0; value <= static_cast<int>(kLastUpdateCause); ++value) {
    const std::string name = causeName(static_cast<UpdateCause>(value));
    ASSERT_NE(name, "unknown") << "cause " << value << " has no name";
    expectBothLanguages("cause." + name);
  }
}

// The page shows a key it has no words for as the key itself.
TEST(PageTexts, HoldEveryKeyThePageAsksFor) {
  const struct {
    const char* path;
    const char* asks;
  } files[] = {
      {"/dashboard.js", R"re(word\("([A-Za-z.-]+)"\))re"},
      {"/", R"re(data-text="([A-Za-z.-]+)")re"},
  };
  for (const auto& file : files) {
    const std::string body = route("GET", file.path, "", "{}").body;
    const std::regex asked(file.asks);
    int keys = 0;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), asked);
         it != std::sregex_iterator(); ++it, ++keys) {
      expectBothLanguages((*it)[1].str());
    }
    EXPECT_GT(keys, 0) << file.path << " asks for no words: the pattern no longer fits";
  }
}

}  // namespace
}  // namespace kvdash
