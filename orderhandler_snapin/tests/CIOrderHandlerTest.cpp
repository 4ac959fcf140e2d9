// The snap-in "CIOrderHandler" through the kernel's registry and host, on a
// form factory that records what the snap-in does to the forms it made.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CIOrderHandler.h"
#include "QtTestApp.h"

namespace qor {
namespace {

using platform::TQORForm;

// Each test installs a factory that counts the forms made and destroyed and records every context
// the form's snap-in component receives, then registers the snap-in; TearDown undoes both in
// reverse order.
class CIOrderHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::EnsureApplication();
        SetOrderHandlerFormFactory([this] {
            auto* form = new TQORForm;
            ++created_;
            // The snap-in deletes the form on Shutdown, which emits destroyed, so destroyed_
            // counts those deletes.
            QObject::connect(form, &QObject::destroyed, [this] { ++destroyed_; });
            // This fires on each SetContext that Execute sends, repeats of the same text included.
            form->SnapIn().OnContextChange = [this](platform::TQORCSnapIn& sender) {
                contexts_.push_back(sender.Context());
            };
            return form;
        });
        RegisterOrderHandlerSnapIn();
    }
    void TearDown() override {
        UnRegisterOrderHandlerSnapIn();
        SetOrderHandlerFormFactory({});
    }

    int created_ = 0;
    int destroyed_ = 0;
    std::vector<std::string> contexts_;
};

TEST_F(CIOrderHandlerTest, RegisteredByNameUntilUnregistered) {
    EXPECT_TRUE(platform::IsClientSnapInRegistered("CIOrderHandler"));
    // A lower-case name still finds the snap-in, so the registry's name lookup ignores case.
    std::unique_ptr<platform::IClientSnapIn> snapIn = platform::CreateClientSnapIn("ciorderhandler");
    ASSERT_NE(snapIn, nullptr);
    EXPECT_NE(dynamic_cast<TCIOrderHandler*>(snapIn.get()), nullptr);
    UnRegisterOrderHandlerSnapIn();
    EXPECT_FALSE(platform::IsClientSnapInRegistered("CIOrderHandler"));
    EXPECT_EQ(created_, 0);  // creating the snap-in makes no form
}

TEST_F(CIOrderHandlerTest, ExecuteMakesOneFormAndSendsTheContextEveryTime) {
    TCIOrderHandler snapIn;
    snapIn.SetContext("first");
    EXPECT_EQ(UIOrderHandler(), nullptr);  // SetContext alone does nothing else
    snapIn.Execute();
    TQORForm* form = UIOrderHandler();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    snapIn.Execute();
    snapIn.SetContext("second");
    snapIn.Execute();
    EXPECT_EQ(UIOrderHandler(), form);
    EXPECT_EQ(created_, 1);
    // Three Executes give three entries: the context goes out on each call, not only when the form
    // is new.
    EXPECT_EQ(contexts_, (std::vector<std::string>{"first", "first", "second"}));
    EXPECT_EQ(form->SnapIn().Context(), "second");
}

TEST_F(CIOrderHandlerTest, ShutdownFreesTheFormOnceAndDestructionShutsDown) {
    {
        TCIOrderHandler snapIn;
        snapIn.Shutdown();  // no form: nothing happens
        snapIn.Execute();
        snapIn.Shutdown();
        // The second Shutdown finds the pointer already null and deletes nothing, so destroyed_
        // stays at 1.
        snapIn.Shutdown();
        EXPECT_EQ(destroyed_, 1);
        EXPECT_EQ(UIOrderHandler(), nullptr);
        snapIn.Execute();  // a new form after Shutdown
        EXPECT_EQ(created_, 2);
        EXPECT_EQ(contexts_, (std::vector<std::string>{"", ""}));  // no SetContext: the empty text
    }
    // Leaving the scope runs the destructor, whose Shutdown frees the second form.
    EXPECT_EQ(destroyed_, 2);
    EXPECT_EQ(UIOrderHandler(), nullptr);
}

TEST_F(CIOrderHandlerTest, TheKernelsHostOpensItAndShutsItDown) {
    {
        platform::TClientSnapInHost host;
        host.Open("CIOrderHandler", "operator one");
        // A second Open of the same name reuses the hosted snap-in, giving one instance and one
        // form, yet each Open's context still reaches the form.
        host.Open("CIOrderHandler", "operator two");
        EXPECT_EQ(host.Count(), 1u);
        EXPECT_EQ(created_, 1);
        EXPECT_EQ(contexts_, (std::vector<std::string>{"operator one", "operator two"}));
        // ShutdownAll must return an empty result and must already have freed the form.
        EXPECT_TRUE(host.ShutdownAll().empty());
        EXPECT_EQ(UIOrderHandler(), nullptr);
    }
    EXPECT_EQ(destroyed_, 1);
}

TEST_F(CIOrderHandlerTest, WithoutTheFormInstalledExecuteFailsAndMakesNothing) {
    // With the factory cleared, Execute throws before any form exists.
    SetOrderHandlerFormFactory({});
    TCIOrderHandler snapIn;
    snapIn.SetContext("ctx");
    EXPECT_THROW(snapIn.Execute(), platform::SnapInError);
    EXPECT_EQ(UIOrderHandler(), nullptr);
}

}  // namespace
}  // namespace qor
