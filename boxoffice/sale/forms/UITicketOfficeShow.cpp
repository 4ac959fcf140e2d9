/*
 * Joins a seat-sale module and its business object to a seat-map widget, a row of buttons and
 * several child windows, and answers the module's calls for screens, policy windows and the
 * section picture. The constructor makes the module and business object and records them in
 * globals. It gives the module an adapter over the map, a hidden ticket face, the cart form and a
 * card-swipe factory. It then builds one action per command, each mirrored by a button that
 * follows the action's enabled state. Each triggered action and each map selection change
 * schedules one deferred pass over the enable rules, and that pass also refreshes a visible cart
 * form. The destructor settles an open cart, then unhooks the module, ticket face and map from one
 * another before the owned objects are freed.
 */
#include "UITicketOfficeShow.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "ActionNeed.h"
#include "ImageLoadEncryptedPIC.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "QORSeatMapCompositeShow.h"
#include "QORTicketFace.h"
#include "ScreenPackage.h"
#include "SelectSectionShow.h"
#include "TicketOfficeShowImpl.h"
#include "UIProductChildPolicy.h"
#include "UITicketOfficeSalePoliciesBySuite.h"
#include "UITicketOfficeSectionPIC.h"
#include "UITicketOfficeSearchShow.h"
#include "TicketOfficeShowDM.h"
#include "UITicketOfficeBookShow.h"
#include "UITicketOfficeOrderShow.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "UITicketOfficeBatchOrderShow.h"
#include "UICardSwipeDialog.h"
#include "BatchSaleFormRunner.h"

namespace qor {

// The destructor clears this only while it still points at that form, so a newer form's entry is
// not wiped.
TUITicketOfficeShow* UITicketOfficeShow = nullptr;

// --- seat map adapter ----------------------------------------------------------

TSeatMapAdapter::TSeatMapAdapter(platform::TQORSeatMapCompositeShow& map, TCDTicketOfficeShow& module)
    : map_(map), module_(module) {}

void TSeatMapAdapter::ClearData() { map_.ClearData(); }

void TSeatMapAdapter::UpdateSection() {
    // The nested floor and row datasets are made anew with every section load.
    map_.SetFloorSource(module_.cdsFloor());
    // Both sources are set before the map rebuilds, so it reads the datasets of this load.
    map_.SetRowSource(module_.cdsRow());
    map_.UpdateSection();
}

void TSeatMapAdapter::SetFilter(const std::string& text) { map_.SetFilter(text); }
void TSeatMapAdapter::UpdateSeat() { map_.UpdateSeat(); }
int TSeatMapAdapter::GetSelectedCellCount() const { return map_.GetSelectedCellCount(); }
bool TSeatMapAdapter::IsSelectSameFloor() const { return map_.IsSelectSameFloor(); }
int TSeatMapAdapter::GetSelectNumByPriceLevel(const std::string& level) const {
    return map_.GetSelectNumByPriceLevel(level);
}
void TSeatMapAdapter::GatherSelectedSeat() { map_.GatherSelectedSeat(); }
void TSeatMapAdapter::ClearSelection() { map_.ClearSelection(); }
void TSeatMapAdapter::LockSelectedCells() { map_.LockSelectedCells(); }
// QString::fromStdString reads the text as UTF-8.
void TSeatMapAdapter::SetPrompt(const std::string& text) { map_.SetPrompt(QString::fromStdString(text)); }

// --- the form ------------------------------------------------------------------

TUITicketOfficeShow::TUITicketOfficeShow(QWidget* parent)
    : TQORForm(parent),
      module_(std::make_unique<TCDTicketOfficeShow>()),
      impl_(std::make_unique<TTicketOfficeShowImpl>()),
      seatMap_(new platform::TQORSeatMapCompositeShow(this)),
      lblProductName_(new QLabel(this)) {
    setObjectName("UITicketOfficeShow");
    setWindowTitle(QStringLiteral("演出售票 - 选择座位"));
    // Closing deletes the form, which runs the destructor below; CloseMainForm depends on this.
    setAttribute(Qt::WA_DeleteOnClose);
    // Both globals point at the objects this form owns; the destructor clears each only if it is
    // unchanged.
    CDTicketOfficeShow = module_.get();
    TicketOfficeShowImpl = impl_.get();
    // Children of the form, made after the seat map so that they lie above it.
    sectionPIC_ = new TUITicketOfficeSectionPIC(this);
    suitePolicies_ = new TUITicketOfficeSalePoliciesBySuite(this);
    childPolicy_ = new TUIProductChildPolicy(this);

    seatMap_->SetSectionSource(&module_->cdsSection);
    seatMap_->SetSeatSource(&module_->cdsSeat);
    // Asked only when a held seat's tooltip shows; a failed read says 锁定.
    seatMap_->SetBookingTest([impl = impl_.get()](const std::string& order) {
        try {
            return impl->IsBookingOrder(order);
        } catch (const std::exception&) {
            return false;
        }
    });
    seatMap_->SetPriceSource(&module_->cdsPrice);
    seatMap_->SetFilter("STATUS='F'  AND KIND <> 'X'");
    seatMap_->SetShowRowNumbers(false);
    // One palette: the map draws each level in the policy window's colour.
    for (const std::string& line : LevelColors()) {
        // The level is the text before the first '=': "A=xyz" gives "A", and a line with no '='
        // gives the whole line, since find returns npos.
        const std::string level = line.substr(0, line.find('='));
        seatMap_->SetLevelColor(level, LevelQColor(level));
    }
    mapAdapter_ = std::make_unique<TSeatMapAdapter>(*seatMap_, *module_);
    // The module calls the seat map only through this adapter, which is made after the map and the
    // module exist.
    module_->SetSeatMap(mapAdapter_.get());
    module_->SetScreens(this);
    module_->SetPolicyWindows(this);
    module_->SetSectionPictureWindow(this);
    // Made hidden, with the repair printer set, and handed to the module, which prints through it.
    tf_ = new platform::TQORTicketFace(this);
    tf_->setObjectName("tf");
    tf_->hide();
    tf_->SetPrinterName(kRepairTicketPrinter);
    module_->SetTicketFace(tf_);
    // Parented to the main form, but the destructor deletes it explicitly once the module has been
    // unhooked from it.
    cartForm_ = new TUITicketOfficeShoppingCardShow(*module_, *impl_, this);
    module_->SetCartForm(cartForm_);
    // Each call of the factory makes a new swipe dialog.
    module_->SetCardSwipeDialogFactory([] { return MakeCardSwipeDialog(); });

    actSelectProduct_ = MakeAction("选择演出", &TUITicketOfficeShow::actSelectProductExecute);
    actSelectSection_ = MakeAction("选择分区", &TUITicketOfficeShow::actSelectSectionExecute);
    actRefreshSeat_ = MakeAction("刷新座位", &TUITicketOfficeShow::actRefreshSeatExecute);
    actClearSelected_ = MakeAction("取消选定", &TUITicketOfficeShow::actClearSelectedExecute);
    actSale_ = MakeAction("售  票", &TUITicketOfficeShow::actSaleExecute);
    actBook_ = MakeAction("预  订", &TUITicketOfficeShow::actBookExecute);
    actShowSectionPIC_ = MakeAction("分区图", &TUITicketOfficeShow::actShowSectionPICExecute);
    actAgainPrintInfo_ = MakeAction("重打小票", &TUITicketOfficeShow::actAgainPrintInfoExecute);
    actrepSale_ = MakeAction("修复正在打印", &TUITicketOfficeShow::actrepSaleExecute);
    actBatch_ = MakeAction("跨场售票", &TUITicketOfficeShow::actBatchExecute);
    actBatchShow_ = MakeAction("购物车", &TUITicketOfficeShow::actBatchShowExecute);

    auto* bar = new QHBoxLayout;
    // Each button copies its action's enabled state when made and again on every changed signal,
    // and a click triggers the action.
    auto button = [this, bar](QAction* action, const char* name) {
        auto* b = new QPushButton(action->text(), this);
        b->setObjectName(name);
        b->setEnabled(action->isEnabled());
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
        bar->addWidget(b);
        return b;
    };
    button(actSelectProduct_, "btnSelectProduct");
    button(actSelectSection_, "btnSelectSection");
    button(actRefreshSeat_, "btnRefreshSeat");
    button(actClearSelected_, "btnClearSelected");
    button(actSale_, "btnSale");
    button(actBook_, "btnBook");
    button(actShowSectionPIC_, "btnShowSectionPIC");
    // Offered once the cart privileges are loaded.
    btnBatch_ = button(actBatch_, "btnBatch");
    btnShoppingCar_ = button(actBatchShow_, "btnShoppingCar");
    btnBatch_->hide();
    btnShoppingCar_->hide();
    // Made hidden; nothing on the screen shows it.
    button(actrepSale_, "BtnRep")->hide();
    button(actAgainPrintInfo_, "btnAgainPrintInfo");
    bar->addSpacing(16);
    lblProductName_->setObjectName("lblProductName");
    QFont font = lblProductName_->font();
    font.setBold(true);
    lblProductName_->setFont(font);
    // Stretch 1 gives the product name the width the buttons leave.
    bar->addWidget(lblProductName_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(seatMap_, 1);

    // A selection change schedules the enable pass rather than running it at once.
    connect(seatMap_, &platform::TQORSeatMapCompositeShow::selectionChanged, this,
            &TUITicketOfficeShow::ScheduleUpdate);
    // The kernel's context reaches the module and the business object only through this handler.
    SnapIn().OnContextChange = [this](platform::TQORCSnapIn&) { SnapInContextChange(); };
    ReadSettings();
    // The first pass runs before the privileges load, so the rules see the module's starting
    // state.
    UpdateActions();
}

TUITicketOfficeShow::~TUITicketOfficeShow() {
    if (UITicketOfficeShow == this) UITicketOfficeShow = nullptr;
    // A cart left open would keep its seats locked on the server; the server
    // keeps an accounted cart as it is, and the clerk is told where to print
    // the rest. A refused release is told to the clerk; the server's sweep
    // frees the seats later.
    if (const std::string cartCode = cartForm_->CartCode(); !cartCode.empty() && module_->CartPaid()) {
        platform::ShowWarningMessage("购物车--" + cartCode + " 已收款，票未打印完，已保留。请" +
                                         module_->PaidCartRestText(),
                                     platform::kCaptionWarning);
    } else if (!cartCode.empty()) {
        bool released = false;
        try {
            released = impl_->ReleaseBatch(cartCode);
        } catch (const std::exception&) {
        }
        if (!released)
            platform::ShowErrorMessage("购物车--" + cartCode + " 清空失败，请与管理员联系！", platform::kCaptionError);
    }
    // The module is unhooked first, so it holds no pointer to the cart form once that form is
    // deleted.
    module_->SetCartForm(nullptr);
    delete cartForm_;
    module_->SetTicketFace(nullptr);
    module_->SetSectionPictureWindow(nullptr);
    // The ticket face and the map are Qt children that outlive the module_ member, so they must
    // stop reading its datasets and the booking test now.
    tf_->SetFaceSource(nullptr);
    tf_->SetElementSource(nullptr);
    tf_->SetDataSource(nullptr);
    seatMap_->SetSectionSource(nullptr);
    seatMap_->SetFloorSource(nullptr);
    seatMap_->SetRowSource(nullptr);
    seatMap_->SetSeatSource(nullptr);
    seatMap_->SetBookingTest(nullptr);
    seatMap_->SetPriceSource(nullptr);
    // Cleared only if no later form has replaced them.
    if (CDTicketOfficeShow == module_.get()) CDTicketOfficeShow = nullptr;
    if (TicketOfficeShowImpl == impl_.get()) TicketOfficeShowImpl = nullptr;
}

// A null slot yields an action with no handler; otherwise each trigger runs the slot and then
// schedules the enable pass.
QAction* TUITicketOfficeShow::MakeAction(const char* caption, void (TUITicketOfficeShow::*slot)()) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    if (slot)
        connect(action, &QAction::triggered, this, [this, slot] {
            (this->*slot)();
            ScheduleUpdate();
        });
    return action;
}

void TUITicketOfficeShow::ReadSettings() {
    try {
        // The file is looked up beside the program, and the value defaults to "N" when the key is
        // missing.
        TIniFile ini(BesideProgram("CONFIGURE.CONF"));
        module_->SetShowMapPicture(ini.ReadString("Sections", "ShowMAPKPIC", "N"));
    } catch (const std::exception&) {
        // Without the file the section picture stays off.
    }
}

// The context is kept so that dialogs opened later get the same text.
void TUITicketOfficeShow::SnapInContextChange() {
    contextText_ = SnapIn().Context();
    module_->SetContext(contextText_);
    impl_->SetContext(contextText_);
}

void TUITicketOfficeShow::showEvent(QShowEvent* event) {
    TQORForm::showEvent(event);
    // Runs only on the first non-spontaneous show; shows from the window system, such as a
    // restore, are ignored.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    // Maximized only when the form is a top-level window.
    if (isWindow()) setWindowState(windowState() | Qt::WindowMaximized);
    module_->ClearLoadedProductCode();
    try {
        // Each load is caught on its own, so a failure here still lets the cart privilege load; if
        // that one fails, the cart buttons stay hidden.
        salePrivileges_.InitialGetPrivileges(contextText_, "2");
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), "错误");
    }
    try {
        module_->GetRKSalePrivilege();
        btnBatch_->setVisible(module_->CartEnabled);
        btnShoppingCar_->setVisible(module_->CartEnabled);
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), "错误");
    }
    UpdateActions();
    // The search is modal: open it once the form stands on the screen.
    QTimer::singleShot(0, this, [this] { actSelectProduct_->trigger(); });
}

void TUITicketOfficeShow::resizeEvent(QResizeEvent* event) {
    TQORForm::resizeEvent(event);
    // The policy windows are pinned to the right edge, so each resize moves them.
    PlacePolicyWindows();
}

// reserve ends as the widest overlap of a visible policy window over the map, or 0 when none
// overlaps. For example, map.right()=999 and a window at x=700 give 999+1-700+6=306; the +1 is
// there because QRect's right edge is inclusive.
void TUITicketOfficeShow::PlacePolicyWindows() {
    int reserve = 0;
    const QRect map = seatMap_->geometry();
    for (QWidget* w : {static_cast<QWidget*>(suitePolicies_), static_cast<QWidget*>(childPolicy_)}) {
        // isVisibleTo asks about the window relative to this form, so the answer holds even while
        // the form itself is hidden.
        if (!w->isVisibleTo(this)) continue;
        // The module places them at the form's width less theirs; a later
        // resize keeps them there.
        w->move(width() - kPolicyWindowWidth, w->y());
        // A window lying wholly above or below the map keeps none of the seats hidden and reserves
        // nothing.
        if (w->geometry().bottom() < map.top() || w->geometry().top() > map.bottom()) continue;
        reserve = std::max(reserve, map.right() + 1 - w->x() + 6);
    }
    seatMap_->SetRightReserve(reserve);
}

void TUITicketOfficeShow::ScheduleUpdate() {
    // Calls made before the event loop turns fold into one UpdateActions.
    if (updateScheduled_) return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        updateScheduled_ = false;
        UpdateActions();
    });
}

void TUITicketOfficeShow::UpdateActions() {
    // While a cart is open the single sale, booking and repair are not offered.
    const bool cartOpen = module_->CartOpen();
    using A = TCDTicketOfficeShow::TSaleAction;
    // A disabled action gets the module's reason for the given case; an enabled one gets an empty
    // reason.
    auto set = [&](QAction* action, bool enabled, A which) {
        platform::SetEnabledWithNeed(action, enabled, enabled ? std::string() : module_->ActionNeed(which, cartOpen));
    };
    set(actSale_, module_->actSaleUpdate(cartOpen), A::Sale);
    set(actBook_, module_->actBookUpdate(cartOpen), A::Book);
    set(actShowSectionPIC_, module_->actShowSectionPICUpdate(), A::SectionPicture);
    set(actrepSale_, module_->actrepSaleUpdate(cartOpen), A::RepSale);
    set(actBatch_, module_->actBatchUpdate(), A::Batch);
    set(actBatchShow_, module_->actBatchShowUpdate(), A::BatchShow);
    // A hidden cart form is skipped; it gets refreshed once it is shown.
    if (cartForm_->isVisible()) cartForm_->UpdateActions();
}

namespace {

// A server or printer failure of a button's action is told to the clerk, never left to end the program.
template <typename Action>
void ShowingErrors(Action&& action) {
    // Only std::exception is caught; a message box shows its text.
    try {
        action();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), "错误");
    }
}

}  // namespace

void TUITicketOfficeShow::actSelectProductExecute() { ShowingErrors([this] { module_->actSelectProductExecute(); }); }
void TUITicketOfficeShow::actSelectSectionExecute() { module_->actSelectSectionExecute(); }
void TUITicketOfficeShow::actRefreshSeatExecute() { ShowingErrors([this] { module_->actRefreshSeatExecute(); }); }
void TUITicketOfficeShow::actClearSelectedExecute() { module_->actClearSelectedExecute(); }

void TUITicketOfficeShow::actSaleExecute() { ShowingErrors([this] { module_->actSaleExecute(); }); }

void TUITicketOfficeShow::actBookExecute() { ShowingErrors([this] { module_->actBookExecute(); }); }

void TUITicketOfficeShow::actShowSectionPICExecute() { module_->actShowSectionPICExecute(); }

void TUITicketOfficeShow::actAgainPrintInfoExecute() { ShowingErrors([this] { module_->actAgainPrintInfoExecute(); }); }

void TUITicketOfficeShow::actrepSaleExecute() { ShowingErrors([this] { module_->actrepSaleExecute(); }); }

void TUITicketOfficeShow::actBatchExecute() { ShowingErrors([this] { module_->actBatchExecute(); }); }

void TUITicketOfficeShow::actBatchShowExecute() { module_->actBatchShowExecute(); }

void TUITicketOfficeShow::ShowSaleBatchForm(TCDTicketOfficeShow& module) {
    // The batch sale form gets the current context together with the module.
    RunBatchSaleForm(this, contextText_, module);
}

void TUITicketOfficeShow::ShowEditBatchOrderForm(TCDTicketOfficeShow& module) {
    // Above the cart form, which stays on top.
    QWidget* parent = cartForm_ && cartForm_->isVisible() ? static_cast<QWidget*>(cartForm_) : this;
    TUITicketOfficeBatchOrderShow dialog(module, parent);
    // Runs modally and is destroyed when this method returns.
    dialog.exec();
}

// --- the module's screens -------------------------------------------------------

std::optional<TProductChoice> TUITicketOfficeShow::ShowSearch(const std::string& contextText,
                                                              const std::string& actionName) {
    // The same search form is reused, so its context and action name are set again on every call.
    TUITicketOfficeSearchShow& search = TicketOfficeSearchShow();
    search.SnapIn().SetContext(contextText);
    search.SetActionName(actionName);
    // Any result other than Accepted, a cancel for example, yields no choice.
    if (search.exec() != QDialog::Accepted) return std::nullopt;
    return search.Choice();
}

std::string TUITicketOfficeShow::SelectSection(const std::string& contextText, const std::string& productCode) {
    // The section list is read for the product and shown for a pick; the pick's result is passed
    // back unchanged.
    return platform::SelectSectionOfProductShow(ReadSectionsOfProduct(contextText, productCode));
}

void TUITicketOfficeShow::CloseMainForm() {
    // Deferred, because closing deletes the form and the module that is still running the call
    // that asked for it.
    QTimer::singleShot(0, this, [this] { close(); });
}

// Qt keeps override cursors as a stack, so each busy true must be matched by one busy false.
void TUITicketOfficeShow::SetBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TUITicketOfficeShow::SectionShown(const std::string& fullProductName) {
    lblProductName_->setText(QString::fromStdString(fullProductName));
}

// Lets the module ask for a fresh pass at once.
void TUITicketOfficeShow::ActionsChanged() { UpdateActions(); }

std::string TUITicketOfficeShow::SectionBackPIC() { return platform::SectionBackPIC(); }

// --- the section-picture window ---------------------------------------------------

void TUITicketOfficeShow::ShowPicture() {
    // Over the map's top left corner, below the buttons and the legend.
    sectionPIC_->move(seatMap_->x() + 4, seatMap_->y() + 60);
    sectionPIC_->show();
    sectionPIC_->raise();
}

void TUITicketOfficeShow::ClosePicture() { sectionPIC_->close(); }

void TUITicketOfficeShow::LoadPictureFile(const std::string& path) {
    // Both loaders draw into the section-picture window's Image1.
    platform::ImageLoadPictureFile(*sectionPIC_->Image1(), path);
}

void TUITicketOfficeShow::LoadEncryptedPicture(const std::string& plainBytes, const std::string& path) {
    platform::ImageLoadEncryptedPIC(*sectionPIC_->Image1(), plainBytes, path);
}

namespace {

// The sale-class module lives while a sale or booking dialog is open; one
// made here is freed with the dialog.
class DialogSaleClassModule {
public:
    // If a module already exists it is used and nothing is owned; otherwise one is made and
    // published, and any failure in making it sets failed_.
    DialogSaleClassModule() {
        if (TicketOfficeShowDM) return;
        try {
            dm_ = std::make_unique<TTicketOfficeShowDM>();
            TicketOfficeShowDM = dm_.get();
        } catch (const std::exception&) {
            failed_ = true;
        }
    }
    ~DialogSaleClassModule() {
        // Clears the global only when it still holds the module made here.
        if (dm_ && TicketOfficeShowDM == dm_.get()) TicketOfficeShowDM = nullptr;
    }
    DialogSaleClassModule(const DialogSaleClassModule&) = delete;
    DialogSaleClassModule& operator=(const DialogSaleClassModule&) = delete;
    bool Failed() const { return failed_; }

private:
    std::unique_ptr<TTicketOfficeShowDM> dm_;
    bool failed_ = false;
};

}  // namespace

void TUITicketOfficeShow::ShowSaleOrderForm(const TCDTicketOfficeShow& module) {
    // Lives until the method returns, which is after exec, so the sale-class module stays for the
    // whole dialog.
    const DialogSaleClassModule dm;
    // Returns without a message when the sale-class module could not be made.
    if (dm.Failed()) return;
    std::unique_ptr<TUITicketOfficeOrderShow> dialog;
    try {
        dialog = std::make_unique<TUITicketOfficeOrderShow>(this);
        TUITicketOfficeOrderShow& d = *dialog;
        d.SnapIn().SetContext(contextText_);
        d.SetProductCode(module.ProductCode());
        d.SetSectionCode(module.SectionCode());
        d.SetFullProductName(module.FullProductName());
        d.SetProductName(module.ProductName());
        d.SetHappenTime(module.HappenTime());
        d.SetPlaceName(module.PlaceName());
        d.SetCanGift(module.CanGift());
        d.SetCanChangeDiscount(module.CanChangeDiscount());
        d.SetCanFreeDiscount(module.CanFreeDiscount());
        d.SetCanTicketPrice(module.CanTicketPrice());
        d.SetCanPrintOriginal(module.CanPrintOriginal());
        d.SetCanGiftPrice(module.CanGiftPrice());
        d.SetUserRegType(module.UserRegType());
        d.SetSearchMobile("");
        d.SetMemberSysEnabled(module.MemberSysEnabled());
        d.SetConnectJexByDB(module.ConnectJexByDB());
        d.SetPostMemberPurchaInfo(module.PostMemberPurchaInfo());
        d.SetPostTicketPrice_Sort(module.PostTicketPrice_Sort());
        d.SetProductOwnerGroup(module.ProductOwnerGroup());
        d.ShowUsedTime(module.OrderCreateMillis());
        d.SetSalePrivileges(&salePrivileges_);
        // The dialog's module works on the same seat map as the main form.
        d.Module().SetSeatMap(mapAdapter_.get());
    } catch (const std::exception&) {
        // A failed setup returns with no message; the unique_ptr frees the dialog.
        return;
    }
    try {
        // The order is gathered before the policy is read; a failure in either releases the
        // gathered seats through the dialog's module.
        dialog->Module().OrderGather();
        dialog->Module().GetSalePolicy();
    } catch (const std::exception& e) {
        // Without its order the dialog cannot sell; the seats go back.
        platform::ShowErrorMessage(e.what(), "错误");
        dialog->Module().actReleaseSeatExecute();
        return;
    }
    dialog->exec();
}

void TUITicketOfficeShow::ShowBookingOrderForm(const TCDTicketOfficeShow& module) {
    // Follows the same steps as ShowSaleOrderForm but passes fewer settings; MemberSysEnabled is
    // assigned as a field.
    const DialogSaleClassModule dm;
    if (dm.Failed()) return;
    std::unique_ptr<TUITicketOfficeBookShow> dialog;
    try {
        dialog = std::make_unique<TUITicketOfficeBookShow>(this);
        TUITicketOfficeBookShow& d = *dialog;
        d.SnapIn().SetContext(contextText_);
        d.SetProductCode(module.ProductCode());
        d.SetSectionCode(module.SectionCode());
        d.SetFullProductName(module.FullProductName());
        d.SetProductName(module.ProductName());
        d.SetHappenTime(module.HappenTime());
        d.SetPlaceName(module.PlaceName());
        d.SetCanChangeDiscount(module.CanChangeDiscount());
        d.SetCanFreeDiscount(module.CanFreeDiscount());
        d.SetCanTicketPrice(module.CanTicketPrice());
        d.SetCanPrintOriginal(module.CanPrintOriginal());
        d.MemberSysEnabled = module.MemberSysEnabled();
        d.SetPostTicketPrice_Sort(module.PostTicketPrice_Sort());
        d.SetConnectJexByDB(module.ConnectJexByDB());
        d.SetSalePrivileges(&salePrivileges_);
    } catch (const std::exception&) {
        return;
    }
    try {
        dialog->Module().OrderGather();
        dialog->Module().GetSalePolicy();
    } catch (const std::exception& e) {
        // Without its order the dialog cannot book; the seats go back.
        platform::ShowErrorMessage(e.what(), "错误");
        dialog->Module().actReleaseSeatExecute();
        return;
    }
    dialog->exec();
}

// --- the policy windows -------------------------------------------------------------

int TUITicketOfficeShow::MainFormWidth() const { return width(); }

void TUITicketOfficeShow::ShowSuitePolicies(const std::vector<std::string>& lines, int left, int top, int height) {
    suitePolicies_->SetSuitePolicyText(lines);
    // The window keeps its own width; only its position and height come from the module.
    suitePolicies_->setGeometry(left, top, suitePolicies_->width(), height);
    suitePolicies_->show();
    // Each show or hide of a policy window places them again, so the map's right reserve stays
    // current.
    PlacePolicyWindows();
}

void TUITicketOfficeShow::HideSuitePolicies() {
    suitePolicies_->hide();
    PlacePolicyWindows();
}

void TUITicketOfficeShow::ShowChildPolicy(const std::string& text, int left, int top) {
    childPolicy_->SetChildPolicyText(text);
    childPolicy_->move(left, top);
    childPolicy_->show();
    // Raised above the map and the suite window.
    childPolicy_->raise();
    PlacePolicyWindows();
}

void TUITicketOfficeShow::HideChildPolicy() {
    childPolicy_->hide();
    PlacePolicyWindows();
}

}  // namespace qor

QOR_SCREEN_FORM(qor::TUITicketOfficeShow, qor::UITicketOfficeShow)
