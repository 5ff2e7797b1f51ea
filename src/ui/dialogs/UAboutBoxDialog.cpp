/*
 * Builds the about box and fills it from a TAboutBoxDialog's text properties. Execute makes a new
 * box on each call, points AboutBox at it while it shows, fills it, runs it modally and frees it.
 * The link label only displays the URL, while HyperLink1Click reads the real target from the
 * label's "url" property.
 */
#include "ui/dialogs/UAboutBoxDialog.h"

#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "shell/USystemUtil.h"
#include "shell/UVersionUtil.h"
#include "ui/dialogs/UVersionLabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // Each label gets its object name and is parented to the dialog, which deletes it.
    const auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    ProgramIcon = label(QStringLiteral("ProgramIcon"), QString());
    ProgramIcon->setFixedSize(33, 33);
    ProgramIcon->setScaledContents(true);
    ProductName = label(QStringLiteral("ProductName"), QStringLiteral("Product Name"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    VersionLabel1 = new TVersionLabel(this);
    VersionLabel1->setObjectName(QStringLiteral("VersionLabel1"));
    Copyright = label(QStringLiteral("Copyright"), QString());
    HyperType = label(QStringLiteral("HyperType"), QStringLiteral("Support:"));
    HyperLink1 = label(QStringLiteral("HyperLink1"), QString());
    HyperLink1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Comments = label(QStringLiteral("Comments"), QString());
    Comments->setWordWrap(true);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(panel);
    // The icon spans the first two rows; column 2 takes the spare width and the empty row 5 the
    // spare height, keeping the text at the top.
    grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(VersionLabel1, 1, 1, 1, 2);
    grid->addWidget(Copyright, 2, 1, 1, 2);
    grid->addWidget(HyperType, 3, 1);
    grid->addWidget(HyperLink1, 3, 2);
    grid->addWidget(Comments, 4, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    resize(324, 213);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    GuardedConnect(HyperLink1, &QLabel::linkActivated, this, [this] { HyperLink1Click(); });
}

void TAboutBox::HyperLink1Click()
{
    QString target = HyperLink1->property("url").toString();
    // The label's text decides the scheme: "Support:" adds a "mailto:" prefix, "Homepage:" opens
    // the URL as stored, and any other text makes the click do nothing.
    if (HyperType->text() == QLatin1String("Support:"))
        target.prepend(QStringLiteral("mailto:"));
    else if (HyperType->text() != QLatin1String("Homepage:"))
        return;
    // A failed open reports the target text together with the prefix it was given.
    if (!QDesktopServices::openUrl(QUrl(target)))
        Prompt()->Message(this, TPromptKind::Error, QStringLiteral("Quorvane"),
                          QStringLiteral("Can not open \"%1\".").arg(target));
}

void TAboutBoxDialog::Fill(TAboutBox *box) const
{
    // The architecture this build runs as, not a fixed one.
    box->ProductName->setText(ProductName + QStringLiteral(" (") + GetAppArch() + QStringLiteral(")"));
    box->Copyright->setText(Copyright);
    box->Comments->setText(Comments);
    box->HyperType->setText(HyperType);
    box->HyperLink1->setProperty("url", URL);
    // The href is only a placeholder and the text is HTML-escaped, so "a&b" shows as typed; an
    // empty URL leaves no link to click.
    box->HyperLink1->setText(URL.isEmpty() ? QString()
                                           : QStringLiteral("<a href=\"#\">%1</a>").arg(URL.toHtmlEscaped()));
    // The version comes from the running executable's file.
    box->VersionLabel1->SetFileName(GetAppFileName());
    box->VersionLabel1->UpdateCaption();
    QIcon icon = QApplication::windowIcon();
    // With no application icon, the style's computer icon is used.
    if (icon.isNull())
        icon = box->style()->standardIcon(QStyle::SP_ComputerIcon);
    box->ProgramIcon->setPixmap(icon.pixmap(33, 33));
}

bool TAboutBoxDialog::Execute(QWidget *parent)
{
    auto box = std::make_unique<TAboutBox>(parent);
    AboutBox = box.get();
    // Declared after box, so it is destroyed first: AboutBox is back to nullptr before the box is
    // deleted, also when exec throws.
    struct Clear {
        TAboutBoxDialog *self;
        ~Clear() { self->AboutBox = nullptr; }
    } clear{this};
    Fill(box.get());
    box->exec();
    // Always true, whichever way the box was closed.
    return true;
}
