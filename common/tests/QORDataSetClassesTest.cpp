/*
 * Checks the provider's default options and update mode, and that the client data set defines a
 * field, appends and posts a row, and counts that row as a pending change.
 */
#include <gtest/gtest.h>

#include "QORClientDataSet.h"
#include "QORDataSetProvider.h"

namespace qor {
namespace {

TEST(QORDataSetProvider, DefaultsAreFieldPropsAndCommandTextWithKeyOnlyUpdates) {
    TQORDataSetProvider provider;
    // Steps through the whole enumerator range by integer, so any option other than the two named
    // ones fails if it is set.
    for (int o = platform::poFetchBlobsOnDemand; o <= platform::poUseQuoteChar; ++o) {
        auto option = static_cast<platform::TProviderOption>(o);
        bool expected = option == platform::poIncFieldProps || option == platform::poAllowCommandText;
        EXPECT_EQ(provider.Options.Contains(option), expected) << "option " << o;
    }
    EXPECT_EQ(provider.UpdateMode, platform::upWhereKeyOnly);
}

TEST(QORClientDataSet, BehavesAsTheEngineDataSet) {
    TQORClientDataSet ds;
    ds.AddField("SEATCODE", platform::FieldType::String, 20);
    ds.CreateDataSet();
    ds.Append();
    // The field was defined in upper case, so this lookup only works if names match without regard
    // to case.
    ds.FieldByName("seatcode").SetAsString("A-01");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsString(), "A-01");
}

}  // namespace
}  // namespace qor
