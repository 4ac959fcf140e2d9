#pragma once
// The copy of a performance to later days (复制演出): the proposed copies, one
// a day after the source, edited in a list, checked and sent to the server
// one call per copy.

#include <functional>
#include <string>

#include "ClientDataSet.h"

namespace qor {

inline constexpr const char* kCopySaleBeginLateText = "售票开始时间不能超过演出时间！";
inline constexpr const char* kCopyBrokenText = "已复制 %d 个演出，发生错误中断复制。";

// One copy on the server: context text, the source's product code and the
// one-row packet NAME, HAPPENTIME, SALEBEGINTIME; true when it was made.
using TCopyProductCall =
    std::function<bool(const std::string& context, const std::string& productCode, const platform::DataPacket& delta)>;

// The copy through the client-access class TCACopyProduct.
bool CopyProductOnServer(const std::string& context, const std::string& productCode,
                         const platform::DataPacket& delta);

// The keys the number edit takes: digits, Tab and Enter.
bool CopyCountKeyAccepted(char key);
// "复制" is offered for a count of 1 to 99 while copying is allowed.
bool CanCopy(const std::string& countText, bool copyAllowed);

class TCopyProductShow {
public:
    // A private copy of `products`, on the row of `productCode`, whose sale
    // start becomes today 00:00:00.
    TCopyProductShow(const platform::TClientDataSet& products, const std::string& productCode,
                     TCopyProductCall copy);

    platform::TClientDataSet& Source() { return cdsProduct_; }
    platform::TClientDataSet& Copies() { return cdsCopy; }
    bool CopyAllowed() const { return copyAllowed_; }
    bool GridOpen() const { return gridOpen_; }

    // "复制": the list opened and filled with `count` copies.
    void actCopy(int count);
    void Copy(int count);
    void ClearCopy();
    bool IsSaleBeginTimeValid();

    enum class SaveResult { Nothing, Refused, Copied, Broken };
    // "确定": Refused leaves the form open; Copied and Broken close it and
    // the product list is queried again.
    SaveResult actSave(const std::string& context);

    // The copies sent before the last actSave stopped or ended.
    int CopiedCount() const { return copied_; }

private:
    platform::TClientDataSet cdsProduct_{"cdsProduct"}, cdsCopy{"cdsCopy"}, cdsDelta{"cdsDelta"};
    TCopyProductCall copy_;
    bool copyAllowed_ = true;
    bool gridOpen_ = false;
    int copied_ = 0;
};

}  // namespace qor
