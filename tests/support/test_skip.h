// A test that cannot run on this machine (a missing peer, tool, locale or
// right) skips on a developer's partial machine, but fails with the same
// reason where every test must run: scripts/test.sh sets VANTREL_NO_SKIP=1.
//
//   if (!haveIt) VANTREL_SKIP() << "why";
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vantrel::test {

inline constexpr const char* kNoSkipVariable = "VANTREL_NO_SKIP";

inline bool skipsAreFailures()
{
    const char* value = std::getenv(kNoSkipVariable);
    return value && *value && std::strcmp(value, "0") != 0;
}

// A skip's heading and kind, or a failure's where skips are forbidden.
inline const char* skipHeading()
{
    return skipsAreFailures() ? "Cannot run, and VANTREL_NO_SKIP forbids a skip" : "Skipped";
}
inline ::testing::TestPartResult::Type skipResultType()
{
    return skipsAreFailures() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

} // namespace vantrel::test

// Like GTEST_SKIP(), a statement that returns from the test or SetUp and takes
// a streamed reason.
#define VANTREL_SKIP()                                                                                                 \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, ::vantrel::test::skipHeading(), ::vantrel::test::skipResultType())
