/*
 * Builds the shared fixture for the sale dialog module's tests. The constructor wires one clerk's
 * main form, business object and data module to each other and to package-wide pointers, and the
 * destructor clears those pointers. Open drives the main form through its scripted screens to load
 * a performance's section. FreeSeats reads that form's seat dataset, so it only finds seats after
 * Open. WithOrder runs a sale on those seats and hands the dialog's moment to a test body, on a
 * module from MakeModule that copies the main form's current performance values.
 */
#include "OrderShowTestSupport.h"

#include "CADBPipe.h"

namespace qor::testing {

using platform::Variant;

// context_ can be read from demo_ here because demo_ is declared before context_ and so is already
// built. The package-wide pointers then point at this fixture's members, so they are only valid
// while the fixture lives.
OrderShowTest::OrderShowTest() : context_(demo_.ContextOf("zhangw")) {
    main_.SetSeatMap(&map_);
    main_.SetScreens(&screens_);
    main_.SetContext(context_);
    impl_.SetContext(context_);
    TicketOfficeShowImpl = &impl_;
    CDTicketOfficeShow = &main_;
    TicketOfficeShowDM = &dm_;
}

// Clearing the globals keeps later code from reaching members of a destroyed fixture.
OrderShowTest::~OrderShowTest() {
    TicketOfficeShowImpl = nullptr;
    CDTicketOfficeShow = nullptr;
    TicketOfficeShowDM = nullptr;
}

// When the product is already loaded, only the new section is queued and the section action
// consumes it. Otherwise a hall choice carrying rounding_ is queued together with the section, and
// the product action takes both.
void OrderShowTest::Open(const std::string& product, const std::string& section) {
    if (main_.LoadedProductCode() == product) {
        screens_.sections.push_back(section);
        main_.actSelectSectionExecute();
        return;
    }
    TProductChoice choice = HallChoice(product);
    choice.PostTicketPrice_Sort = rounding_;
    screens_.choices.push_back(choice);
    screens_.sections.push_back(section);
    main_.actSelectProductExecute();
}

// Scans cdsSeat from its first row and stops at `count` matches or at the end, so it returns fewer
// seats when the map has fewer free ordinary seats of that level.
std::vector<std::int64_t> OrderShowTest::FreeSeats(const std::string& level, int count) {
    std::vector<std::int64_t> seats;
    auto& ds = main_.cdsSeat;
    for (ds.First(); !ds.Eof() && static_cast<int>(seats.size()) < count; ds.Next())
        if (ds.FieldByName("STATUS").AsString() == "F" && ds.FieldByName("KIND").AsString() == "N" &&
            ds.FieldByName("PRICELEVEL").AsString() == level)
            seats.push_back(ds.FieldByName("SEATCODE").AsInteger());
    return seats;
}

std::unique_ptr<TCDTicketOfficeOrderShow> OrderShowTest::MakeModule() {
    auto module = std::make_unique<TCDTicketOfficeOrderShow>();
    module->SetControls(&controls_);
    module->QORContext().SetAsString(context_);
    module->SetContext(context_);
    module->SetProductCode(main_.ProductCode());
    module->SetSectionCode(main_.SectionCode());
    module->SetPostTicketPrice_Sort(main_.PostTicketPrice_Sort());
    module->SetProductOwnerGroup(main_.ProductOwnerGroup());
    return module;
}

// The body runs only if actSaleExecute reaches the order form. The module and the global pointer
// to it exist just for that callback. The callback captures `reached` by reference, so it is
// removed before returning.
bool OrderShowTest::WithOrder(const std::vector<std::int64_t>& seats,
                              const std::function<void(TCDTicketOfficeOrderShow&)>& body) {
    bool reached = false;
    screens_.onOrderForm = [&](const TCDTicketOfficeShow&) {
        reached = true;
        auto module = MakeModule();
        CDTicketOfficeOrderShow = module.get();
        body(*module);
        CDTicketOfficeOrderShow = nullptr;
    };
    map_.selected = {seats.begin(), seats.end()};
    main_.actSaleExecute();
    screens_.onOrderForm = nullptr;
    return reached;
}

// Returns 1 whatever the statement did.
int OrderShowTest::ExecSQL(const std::string& sql, const std::vector<Variant>& params) {
    // Test data is set as the administrator would, past the pipe's rules; 1 when it ran.
    demo_.Exec(sql, params);
    return 1;
}

// Leaves the cursor at Eof.
std::vector<std::string> Column(platform::TClientDataSet& ds, const std::string& field) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
    return out;
}

}  // namespace qor::testing
