// The "generate" sections of the content: curves, bands, variables, templates and matrices.

#include <gtest/gtest.h>

#include "tools/pallamore-data/content.hpp"

namespace pallamore::content {
namespace {

// The curve numbers are picked so that each rule leaves its own mark. A tier multiplies by 3 per
// step and a rank by 2 per step above the first, so tier 2 and rank 3 give 10 x 9 x 4 = 360.
// "sales" at level 3 is 1234 x 4 = 4936, which two digits cut to 4900. "guests" at level 2 is
// 12.5, and its zero digits leave only the rounding to a whole number, 13.
const Json kDefinitions = Json::parse(R"({
  "lists": {"cuisines": [{"cuisine": "korean", "tier": 0}, {"cuisine": "thai", "tier": 2}]},
  "curves": {
    "price": {"base": 10, "growth": 1.1, "tier_growth": 3, "rank_growth": 2},
    "sales": {"base": 1234, "growth": 2, "digits": 2},
    "weight": {"base": 0, "step": 0.15, "float": true, "decimals": 2},
    "guests": {"base": 12, "step": 0.5, "digits": 0}
  },
  "templates": {
    "levels": {"count": 3, "record": {"lev": "{level}", "price": {"curve": "price"}},
               "levels": {"1": {"price": 1}}}
  }
})");

// The last three texts are JSON and are parsed inside the test, so a text value needs its own
// quotes within the raw string.
struct ExpandCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* value;
    // An object of the variables in force while the value is expanded; curves and bands read
    // "level" from here too.
    const char* vars;
    const char* expected;  // "null": the value is omitted
};

class ContentExpand : public testing::TestWithParam<ExpandCase> {};

TEST_P(ContentExpand, GivesTheExpectedValue) {
    const ExpandCase& c = GetParam();
    // The definitions are shared by all cases, while the variables are the case's own.
    auto result = ExpandForTest(Json::parse(c.value), kDefinitions, Json::parse(c.vars));
    const Json expected = Json::parse(c.expected);
    // An omitted value comes back as an empty result, not as a JSON null, so the two outcomes need
    // separate checks.
    if (expected.is_null()) {
        // The streamed text is evaluated only when the check fails, which is when there is a value
        // to print.
        EXPECT_FALSE(result.has_value()) << result->dump();
    } else {
        // Stops the case here, because the next line dereferences the result.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, expected) << result->dump();
    }
}

// In the template case the level 1 override replaces the price 10 with 1, while levels 2 and 3
// stay on the curve: 11, then 12.1 rounded to 12. In the matrix case the last axis runs fastest.
// An object from the list brings its own fields in as variables, so the "tier" of 2 reaches the
// curve and gives 10 x 9 = 90, whereas a plain number is known by its axis name, "r".
INSTANTIATE_TEST_SUITE_P(
    Values, ContentExpand,
    testing::Values(
        // Curves: base x growth^(level-1), times the cuisine tier and the dish rank factors,
        // rounded to three significant digits unless the curve says otherwise.
        ExpandCase{"curve_level_1", R"({"curve": "price"})", R"({"level": 1})", "10"},
        ExpandCase{"curve_level_10", R"({"curve": "price"})", R"({"level": 10})", "24"},
        ExpandCase{"curve_tier_and_rank", R"({"curve": "price"})",
                   R"({"level": 1, "tier": 2, "rank": 3})", "360"},
        ExpandCase{"curve_significant_digits", R"({"curve": "sales"})", R"({"level": 3})", "4900"},
        ExpandCase{"curve_float_decimals", R"({"curve": "weight"})", R"({"level": 4})", "0.45"},
        ExpandCase{"curve_linear_rounds", R"({"curve": "guests"})", R"({"level": 2})", "13"},
        ExpandCase{"curve_scale_from_variable", R"({"curve": "price", "scale": "{salary}"})",
                   R"({"level": 1, "salary": 20})", "200"},
        ExpandCase{"curve_inline", R"({"curve": {"base": 5, "step": 5}})", R"({"level": 3})", "15"},
        // Bands pick the last band that starts at or below the level; "at" only on its levels.
        ExpandCase{"band_first", R"({"bands": [[1, "a"], [10, "b"]]})", R"({"level": 9})",
                   R"("a")"},
        ExpandCase{"band_second", R"({"bands": [[1, "a"], [10, "b"]]})", R"({"level": 10})",
                   R"("b")"},
        ExpandCase{"band_on_variable", R"({"bands": [[1, null], [2, "x"]], "on": "rank"})",
                   R"({"rank": 1})", "null"},
        ExpandCase{"at_hit", R"({"at": {"10": {"lev": 1}}})", R"({"level": 10})", R"({"lev": 1})"},
        ExpandCase{"at_miss", R"({"at": {"10": {"lev": 1}}})", R"({"level": 11})", "null"},
        // Variables: a text that is one variable keeps the variable's type; "{0}" is no variable.
        ExpandCase{"var_keeps_type", R"("{tier}")", R"({"tier": 2})", "2"},
        ExpandCase{"var_in_text", R"("food.{cuisine}.{rank}")", R"({"cuisine": "thai", "rank": 3})",
                   R"("food.thai.3")"},
        ExpandCase{"placeholder_stays", R"("Sell {0} of {cuisine}")", R"({"cuisine": "thai"})",
                   R"("Sell {0} of thai")"},
        ExpandCase{"null_field_dropped", R"({"a": 1, "b": null})", R"({})", R"({"a": 1})"},
        // Generated lists: a template with a first-level override; a matrix over a named list.
        ExpandCase{"template_with_override", R"({"generate": {"template": "levels"}})", R"({})",
                   R"([{"lev": 1, "price": 1}, {"lev": 2, "price": 11}, {"lev": 3, "price": 12}])"},
        ExpandCase{"template_count_overridden",
                   R"({"generate": {"template": "levels", "count": 1}})", R"({})",
                   R"([{"lev": 1, "price": 1}])"},
        ExpandCase{"matrix_cross_product",
                   R"({"generate": {"count": 1, "matrix": {"c": "$cuisines", "r": [1, 2]},
                        "record": {"id": "{cuisine}.{r}", "p": {"curve": "price"}}}})",
                   R"({})",
                   R"([{"id": "korean.1", "p": 10}, {"id": "korean.2", "p": 10},
                       {"id": "thai.1", "p": 90}, {"id": "thai.2", "p": 90}])"}),
    [](const testing::TestParamInfo<ExpandCase>& param) { return std::string(param.param.name); });

// Each value breaks one rule, and the error has to quote the offending name or state the broken
// rule, so that a content writer can find it.
TEST(ContentExpandErrors, NameTheFault) {
    const struct {
        const char* value;
        // A part of the message, not the whole, so the wording around it can change freely.
        const char* message;
    } cases[] = {
        {R"({"curve": "nope"})", "unknown curve \"nope\""},
        {R"({"generate": {"template": "nope"}})", "unknown template \"nope\""},
        {R"({"generate": {"record": {}}})", "needs a \"count\""},
        {R"({"generate": {"count": 2, "record": {}, "colour": 1}})", "unknown key \"colour\""},
        {R"({"generate": {"count": 1, "matrix": {"c": "$nope"}, "record": {}}})",
         "unknown list \"nope\""},
        {R"({"bands": [[1]]})", "[from, value] pairs"},
        {R"({"curve": {"base": 1e25}})", "does not fit"},
    };
    for (const auto& c : cases) {
        try {
            // A level is supplied so that the curve and band cases cannot fail for want of one.
            // The base of 1e25 is beyond what a 64-bit integer can hold, which is what the last
            // case relies on.
            ExpandForTest(Json::parse(c.value), kDefinitions, Json::parse(R"({"level": 5})"));
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for " << c.value;
        } catch (const ContentError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace pallamore::content
