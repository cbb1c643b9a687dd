// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportResources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An ASSERT failure here returns from this helper only, so the calling test carries on and then
// fails at its own later check.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Points the resources at a test folder while it lives and sets the folder back to an empty string
// when it ends, so the folder does not carry over into later tests.
struct FolderScope
{
    explicit FolderScope(const QString& folder) { ReportResources::setFolder(folder); }
    ~FolderScope() { ReportResources::setFolder(QString()); }
};

} // namespace

TEST(ReportResources, theShippedFilesAreThere)
{
    // Each text resource must read without an error and hold more than 100 characters.
    for (const char16_t* name : {ReportResources::kRunReport, ReportResources::kRunReportTVI,
                                 ReportResources::kPrintingGuide, ReportResources::kStyleSheet}) {
        QString error;
        const auto text = ReportResources::text(QString::fromUtf16(name), &error);
        ASSERT_TRUE(text) << error.toStdString();
        EXPECT_GT(text->size(), 100);
    }
    for (const char16_t* name : {ReportResources::kLogo, ReportResources::kHalfVeil}) {
        const auto bytes = ReportResources::bytes(QString::fromUtf16(name));
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(bytes->startsWith("\x89PNG"));
    }
}

TEST(ReportResources, textsAreUtf8AndAFailedReadIsNotKept)
{
    QTemporaryDir dir;
    // Declared after the temporary directory, so it is destroyed first and the folder is reset
    // before the directory is removed.
    const FolderScope scope(dir.path());
    const QString name = QStringLiteral("t.html");

    QString error;
    EXPECT_FALSE(ReportResources::text(name, &error));
    EXPECT_TRUE(error.contains(u"t.html") && error.contains(u"missing")) << error.toStdString();

    // The file appears later: it is found, read once, then served from memory.
    write(dir.filePath(name), "\xEF\xBB\xBF<p>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC</p>");
    const auto text = ReportResources::text(name);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QString::fromUtf8("<p>Grüße €</p>"));
    EXPECT_TRUE(ReportResources::text(name));
    // Two disk reads: the failed one and the first successful one. The third call is served from
    // memory, which also shows that the failure was not kept.
    EXPECT_EQ(ReportResources::readCount(name), 2);

    // The lone byte E9 is not valid UTF-8, so this read must fail with an error that names UTF-8.
    write(dir.filePath(QStringLiteral("latin1.html")), "caf\xE9");
    EXPECT_FALSE(ReportResources::text(QStringLiteral("latin1.html"), &error));
    EXPECT_TRUE(error.contains(u"UTF-8"));
    // A directory named like a stylesheet, and a name that leaves the folder through .., must both
    // be refused.
    QDir(dir.path()).mkdir(QStringLiteral("folder.css"));
    EXPECT_FALSE(ReportResources::text(QStringLiteral("folder.css"), &error));
    EXPECT_FALSE(ReportResources::text(QStringLiteral("../t.html"), &error));
}
