// main() of every test suite. The tests run in the C locale, so "." is the decimal separator
// whatever the developer's settings; the programs they start inherit it.

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

class CLocaleEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(::setenv("LC_ALL", "C", 1), 0); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new CLocaleEnvironment);
    return RUN_ALL_TESTS();
}
