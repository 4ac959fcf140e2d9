// Prints one demo ticket through the control into a spool folder and copies
// the picture out, for a look without a printer:
//   ticket_snapshot [file]   (default /tmp/qor-ticket.png)
#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "ProgramDir.h"
#include "QORTicketFace.h"
#include "ServerConnection.h"
#include "SpoolFolder.h"
#include "TicketFixtures.h"

using namespace qor::platform;

namespace {

// A pale picture, as a venue would put behind the text.
void WritePicture(const std::string& file, QColor from, QColor to) {
    QImage picture(600, 325, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient gradient(0, 0, 600, 325);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(picture.rect(), gradient);
    p.end();
    picture.save(QString::fromStdString(file));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const std::string out = argc > 1 ? argv[1] : "/tmp/qor-ticket.png";

    testing::TempDir db, program, spool;
    qor::SetProgramDirForTesting(program.Path());
    ::setenv(kSpoolDirVariable, spool.Path().c_str(), 1);
    std::filesystem::create_directories(program.File("images"));
    WritePicture(program.File("images/face_hall.jpg"), QColor(0xf4, 0xf1, 0xe8), QColor(0xe8, 0xee, 0xf4));
    WritePicture(program.File("images/section_h1.png"), QColor(0xfb, 0xf3, 0xe0), QColor(0xf3, 0xe6, 0xd0));

    TClientDataSet faces("cdsFace"), ticket("cdsTicket");
    testing::LoadDemoFaces(db, testing::kDemoHallProduct, faces);
    testing::MakeTicket(ticket);
    // The section's picture fitted into the image element, as the sale dialog does.
    TClientDataSet& elements = testing::ElementsOf(faces);
    elements.First();
    elements.Edit();
    elements.FieldByName("EXTRASTRING").SetAsString("pic|section_h1.png");
    elements.Post();

    TQORTicketFace tf;
    tf.SetFaceSource(&faces);
    tf.SetElementSource(&elements);
    tf.SetDataSource(&ticket);
    tf.UpdateFace();
    tf.UpdateElements();
    tf.Print();

    std::error_code ec;
    std::filesystem::copy_file(tf.LastSpoolFile(), out, std::filesystem::copy_options::overwrite_existing, ec);
    const QImage image(QString::fromStdString(out));
    std::printf("%s %s (%dx%d) from %s\n", ec ? "FAILED" : "wrote", out.c_str(), image.width(), image.height(),
                tf.LastSpoolFile().c_str());
    SetServer(nullptr);
    ::unsetenv(kSpoolDirVariable);
    qor::SetProgramDirForTesting("");
    return ec ? 1 : 0;
}
