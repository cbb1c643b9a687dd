// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What the feedback system sends to the maker's services and what it reads of
// their answers, as plain text and bytes (the requests themselves are made by
// the window layer):
//
//   1. GET  <base>/durmoss/dms/connect.qvsa            -> "x%<session id>%..."
//   2. POST <base>/feedback/FBS/createFBI.qvsa?-session=DMC:<id>, form data
//                                                       -> "x%<FBI_ID>%<ownerPID>%..."
//   3. for each attached file, POST multipart to
//      <base>/fileManager/processupload.qvsa?ownerPID=..&FBI_ID=..
//
// Replies are one line of fields separated by "%", numbered from 1; field 1
// is never read and an empty field 2 means failure. Every value that comes
// back from the service is hostile input: it is checked before it goes into
// a later request.
namespace FeedbackProtocol {

inline constexpr char kConnectPage[] = "/durmoss/dms/connect.qvsa";
inline constexpr char kCreateItemPage[] = "/feedback/FBS/createFBI.qvsa";
inline constexpr char kUploadPage[] = "/fileManager/processupload.qvsa";
inline constexpr char kUserAgent[] = "DMS/1.0";

// The messages of the feedback system.
inline constexpr char kCannotConnect[] =
    "Cannot connect to Quorvex Website, please check your Internet connection and try again.";
inline constexpr char kSubmissionFailed[] = "An error occured during form submission, please try again.";
inline constexpr char kUploadAborted[] = "File Upload Aborted.";
inline constexpr char kNotConfigured[] =
    "The feedback service is not configured: no feedback can be sent from this copy.";

// Field `n` (from 1) of a reply split at every "%"; empty beyond the last.
// Nothing is trimmed.
QString replyField(const QString& reply, int n);

// "-session=DMC:" and the id, percent-encoded as a query value (letters,
// digits and "-._~" stay as they are).
QString sessionString(const QString& sessionID);

// Form data: "key=value" joined by "&". In keys and values the 27 characters
// % & = , / \ ] [ { } ` ~ - _ ( ) * ^ $ # ! + ; < > CR LF become "%" and two
// upper-case hex digits, then each blank becomes "+"; everything else (letters,
// digits, ". @ : ?", quotes, text beyond ASCII) passes unchanged as UTF-8.
using Form = QList<QPair<QString, QString>>;
QByteArray formEncode(const Form& form);

// Puts `value` under `key`, replacing an earlier value of that key in place.
void setField(Form& form, const QString& key, const QString& value);
QString fieldValue(const Form& form, const QString& key);

// A value from the service that is about to go into a request: refused when
// empty, longer than 256 characters or holding a control character.
bool isSafeServiceValue(const QString& value);

// The address of the upload page for an item, its identifiers carried as
// properly encoded query values; nothing when either value is unsafe.
std::optional<QUrl> uploadURL(const QString& base, const QString& ownerPID, const QString& fbiID);

// The decimal digits of a length (0 gives "0").
QString FormatLen(qint64 length);

// A new random boundary of the usual length that occurs nowhere in `data` or
// `encodedName`.
QByteArray newBoundary(const QByteArray& data, const QString& encodedName);

// The same for data read from `data`'s position to its end, a chunk at a time
// (the position is left at the end); empty when `data` could not be read.
QByteArray newBoundary(QIODevice& data, const QString& encodedName);

// The body of one file's upload: a form field "userfile" holding the encoded
// name, then the file itself under that name, framed by `boundary`. It is
// uploadHead, the file's bytes and uploadTail.
QByteArray uploadBody(const QString& encodedName, const QByteArray& data, const QByteArray& boundary);
QByteArray uploadHead(const QString& encodedName, qint64 fileLength, const QByteArray& boundary);
QByteArray uploadTail(const QByteArray& boundary);

// The body of one file's upload read as it is sent: the head, the file
// (opened read-only and read in place, a chunk at a time) and the tail, so
// that memory does not grow with the file. The file's length is fixed when
// the body is made; a file that is shorter by then makes the read fail.
class UploadBody final : public QIODevice
{
public:
    UploadBody(QByteArray head, const QString& filePath, qint64 fileLength, QByteArray tail);
    ~UploadBody() override;

    // Opens the file; only reading is possible.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 size() const override { return m_head.size() + m_fileLength + m_tail.size(); }
    qint64 bytesAvailable() const override { return size() - m_offset + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    QFile m_file;
    qint64 m_fileLength;
    QByteArray m_tail;
    qint64 m_offset = 0;
};
// "multipart/form-data, boundary=" and the boundary.
QByteArray uploadContentType(const QByteArray& boundary);

// A file name as it travels in the upload (percent-encoding of a URL part).
QString encodeFileName(const QString& name);

// The progress text of an upload: sent and total in whole kilobytes,
// "146k of 244k..."; sent = total - left (negative while framing is sent).
QString progressText(qint64 total, qint64 left);

// The feedback form's coded choices.
// Types: row 1..3 of "<select type>", "Tech Support Question", "Bug / Malfunction", "Feature Request".
QString typeCode(int row);
// Behaviours: row 1..6.
QString behaviorCode(int row);
// Sections: row 1 "Application-wide" .. row 8.
QString sectionCode(int row);

// Submit is enabled when a type is chosen and subject, description, e-mail
// and name are not empty.
bool submitEnabled(int typeRow, const QString& subject, const QString& description, const QString& email,
                   const QString& name);

// The fields written at submission, in order, into `form`.
void setupParameterList(Form& form, const QString& osVersion, const QString& programVersion,
                        const QString& name, const QString& email, const QString& subject,
                        const QString& description, const QString& steps);

} // namespace FeedbackProtocol
