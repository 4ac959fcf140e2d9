// The platform's show list is outside input: it is read defensively and never
// reaches a statement except as a bound value.

#include "GovtSubsidyLink.h"

#include <nlohmann/json.hpp>

#include "CADBPipe.h"
#include "FormatUtils.h"
#include "MemberPoint.h"
#include "QORDialog.h"
#include "StringUtils.h"

namespace qor {

using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;

namespace {

using Json = nlohmann::json;

// Matches the 36-character SHOW_ID and SHOWPRICEID fields, so an id that fits is never cut short
// when stored.
constexpr std::size_t kShowIdSize = 36;

constexpr const char* kLinkedNameSql = "SELECT ShowName FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = ?";
// Finds any product already linked to the show, with its name, so that one show is never linked to
// two products.
constexpr const char* kShowTakenSql =
    "SELECT a.PRODUCTCODE, b.CName FROM QOR_PRODUCT_XV a JOIN QOR_PRODUCT b ON a.productcode = b.productcode "
    "WHERE a.ShowId = ?";
constexpr const char* kDeleteLinkSql = "DELETE FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = ?";
constexpr const char* kDeletePricesSql = "DELETE FROM qor_xv_price WHERE PRODUCTCODE = ?";
constexpr const char* kInsertLinkSql =
    "INSERT INTO QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME, SHOWPLACE, SHOWNAME) VALUES (?, ?, ?, ?, ?)";
constexpr const char* kInsertPriceSql =
    "INSERT INTO qor_xv_price (PRODUCTCODE, SHOWPRICEID, ORIGINALPRICE, DISCOUNTPRICE, SALEPRICE, GETSCORE, "
    "SALEDESC) VALUES (?, ?, ?, ?, ?, ?, ?)";

// Success is only the text "1" or the integer 1; a float 1.0, "01" or a missing status all count
// as failure, and the search then lists nothing.
bool IsSuccess(const Json& reply) {
    const auto status = reply.find("status");
    if (status == reply.end()) return false;
    if (status->is_string()) return status->get<std::string>() == "1";
    return status->is_number_integer() && status->get<std::int64_t>() == 1;
}

Variant TextOf(const Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || !value->is_string()) return Variant();
    return Variant(value->get<std::string>());
}

// A number, or text that reads as one.
Variant NumberOf(const Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end()) return Variant();
    if (value->is_number()) return Variant(value->get<double>());
    if (value->is_string()) {
        // Text is parsed as a number: "12.5" gives 12.5, while "abc" or any other JSON type gives
        // null.
        if (auto number = TryStrToFloat(value->get<std::string>())) return Variant(*number);
    }
    return Variant();
}

// A value that is not text, or text that does not read as a date-time, gives null, so the show is
// still listed with an empty time.
Variant TimeOf(const Json& object, const char* key) {
    const Variant text = TextOf(object, key);
    if (text.IsNull()) return Variant();
    if (auto time = TryStrToDateTime(text.GetString())) return Variant(*time);
    return Variant();
}

std::string IdOf(const Json& object, const char* key) {
    const Variant id = TextOf(object, key);
    // An empty answer marks the row to be skipped: the id is missing, not text, empty, or longer
    // than kShowIdSize.
    if (id.IsNull() || id.GetString().empty() || id.GetString().size() > kShowIdSize) return {};
    return id.GetString();
}

}  // namespace

void CreateGovtShowTables(TClientDataSet& shows, TClientDataSet& prices) {
    // The tables are closed and their fields cleared first, so they can be rebuilt while already
    // open.
    shows.Close();
    shows.FieldDefs().clear();
    shows.AddField("SHOW_NAME", FieldType::String, 100);
    shows.AddField("SHOW_TIME", FieldType::DateTime);
    shows.AddField("SHOW_PLACE", FieldType::String, 100);
    shows.AddField("SHOW_ID", FieldType::String, 36);
    shows.CreateDataSet();
    shows.FieldByName("SHOW_NAME").DisplayLabel = "演出名称";
    shows.FieldByName("SHOW_TIME").DisplayLabel = "演出时间";
    shows.FieldByName("SHOW_PLACE").DisplayLabel = "演出剧院";
    shows.FieldByName("SHOW_ID").Visible = false;

    prices.Close();
    prices.FieldDefs().clear();
    prices.AddField("SHOW_ID", FieldType::String, 36);
    prices.AddField("SHOWPRICEID", FieldType::String, 36);
    for (const char* name : {"ORIGINALPRICE", "DISCOUNTPRICE", "SALEPRICE", "GETSCORE"})
        prices.AddField(name, FieldType::Currency);
    prices.AddField("SALEDESC", FieldType::String, 60);
    prices.CreateDataSet();
}

void SearchGovtProduct(const std::string& replyText, TClientDataSet& shows, TClientDataSet& prices) {
    shows.EmptyDataSet();
    prices.EmptyDataSet();
    // Parsing without exceptions turns malformed text into a value that is not an object, so a bad
    // reply leaves both tables empty instead of raising.
    const Json reply = Json::parse(replyText, nullptr, false);
    if (!reply.is_object() || !IsSuccess(reply)) return;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array()) return;
    platform::ScopedDisableControls quiet(shows);
    for (const Json& show : *data) {
        if (!show.is_object()) continue;
        const std::string showId = IdOf(show, "SHOW_ID");
        if (showId.empty()) continue;
        shows.Append();
        shows.FieldByName("SHOW_ID").SetValue(showId);
        shows.FieldByName("SHOW_TIME").SetValue(TimeOf(show, "SHOW_TIME"));
        shows.FieldByName("SHOW_NAME").SetValue(TextOf(show, "SHOW_NAME"));
        shows.FieldByName("SHOW_PLACE").SetValue(TextOf(show, "SHOW_PLACE"));
        shows.Post();
        const auto items = show.find("SHOW_PRICE_INFO");
        // A show with no price array is still listed; it just has no price rows.
        if (items == show.end() || !items->is_array()) continue;
        for (const Json& item : *items) {
            if (!item.is_object()) continue;
            const std::string priceId = IdOf(item, "SHOW_PRICE_ID");
            if (priceId.empty()) continue;
            prices.Append();
            prices.FieldByName("SHOW_ID").SetValue(showId);
            prices.FieldByName("SHOWPRICEID").SetValue(priceId);
            prices.FieldByName("ORIGINALPRICE").SetValue(NumberOf(item, "ORIGINAL_PRICE"));
            prices.FieldByName("DISCOUNTPRICE").SetValue(NumberOf(item, "DISCOUNT_PRICE"));
            prices.FieldByName("SALEPRICE").SetValue(NumberOf(item, "SALE_PRICE"));
            prices.FieldByName("GETSCORE").SetValue(NumberOf(item, "GET_SCORE"));
            prices.FieldByName("SALEDESC").SetValue(TextOf(item, "SALE_DESC"));
            prices.Post();
        }
    }
    shows.First();
}

TGovtSubsidyLink::TGovtSubsidyLink(std::function<std::string()> context, std::shared_ptr<IMemberPoint> memberPoint)
    : context_(std::move(context)), memberPoint_(std::move(memberPoint)) {
    CreateGovtShowTables(shows_, prices_);
}

std::string TGovtSubsidyLink::GetCurrentProductSubsidy() {
    platform::TCADBPipe pipe;
    const platform::DataPacket rows = pipe.GetData(context_(), kLinkedNameSql, {Variant(productCode_)});
    // No row means the product has no link. A ShowName that is not text gives an empty string.
    if (rows.rows.empty()) return kSubsidyNoLinkText;
    const Variant& name = rows.rows.front().values.at(0);
    return name.IsString() ? name.GetString() : std::string();
}

void TGovtSubsidyLink::Search(const std::string& showName) {
    SearchGovtProduct(memberPoint_->GetShowList(showName), shows_, prices_);
}

std::string TGovtSubsidyLink::Select() {
    // An empty answer means nothing was linked: no row, the operator said no, the show is taken,
    // or the store failed.
    if (!CanSelect()) return {};
    const std::string showId = shows_.FieldByName("SHOW_ID").AsString();
    const std::string showName = shows_.FieldByName("SHOW_NAME").AsString();
    if (platform::DialogService().Confirm(kSubsidyAskText + showName, kSubsidyAskCaption) != platform::IDYES)
        return {};
    try {
        const std::string context = context_();
        platform::TCADBPipe pipe;
        const platform::DataPacket taken = pipe.GetData(context, kShowTakenSql, {Variant(showId)});
        // The taken check runs before anything is deleted, so a refused show leaves the product's
        // existing link in place.
        if (!taken.rows.empty()) {
            const Variant& cname = taken.rows.front().values.at(1);
            std::string text = kSubsidyTakenText;
            text.replace(text.find("%s"), 2, cname.IsString() ? cname.GetString() : std::string());
            platform::ShowMessage(text);
            return {};
        }
        if (!Store(context)) {
            platform::ShowMessage(kSubsidyNotSavedText);
            return {};
        }
    } catch (const std::exception&) {
        platform::ShowMessage(kSubsidyNotSavedText);
        return {};
    }
    platform::ShowMessage(kSubsidySavedText);
    return showName;
}

bool TGovtSubsidyLink::Store(const std::string& context) {
    platform::TCADBPipe2 pipe;
    const Variant product(productCode_);
    // The old link and its prices are removed first, so a product keeps at most one link. The
    // insert must then report exactly one row, or Store answers false.
    pipe.ExecSQL(context, kDeleteLinkSql, {product});
    pipe.ExecSQL(context, kDeletePricesSql, {product});
    const std::string showId = shows_.FieldByName("SHOW_ID").AsString();
    if (pipe.ExecSQL(context, kInsertLinkSql,
                     {product, Variant(showId), shows_.FieldByName("SHOW_TIME").Value(),
                      shows_.FieldByName("SHOW_PLACE").Value(), shows_.FieldByName("SHOW_NAME").Value()}) != 1)
        return false;
    // The show's rows only; the cursor of the show table stays where it is.
    for (int recNo = 1; recNo <= prices_.RecordCount(); ++recNo) {
        auto at = [&](const char* name) { return prices_.ValueAt(recNo, prices_.FieldByName(name)); };
        // Only the prices whose SHOW_ID matches the selected show are inserted, and their insert
        // results are not checked.
        if (at("SHOW_ID") == Variant(showId))
            pipe.ExecSQL(context, kInsertPriceSql,
                         {product, at("SHOWPRICEID"), at("ORIGINALPRICE"), at("DISCOUNTPRICE"), at("SALEPRICE"),
                          at("GETSCORE"), at("SALEDESC")});
    }
    return true;
}

}  // namespace qor
