// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the maker's services live and whom users write to. Nothing is built
// in: the address comes from the preference "ServiceURL" or, when that is
// empty, from the build configuration (TONVALE_SERVICE_URL, empty by
// default). Only an https address with a host is accepted; anything else
// sends nothing, and the features that need a service say why (none
// configured, plain http refused, not a valid address). The support address
// comes the same way from "SupportEmail" or TONVALE_SUPPORT_EMAIL.
namespace ServiceConfig {

inline constexpr char kKeyServiceURL[] = "ServiceURL";
inline constexpr char kKeySupportEmail[] = "SupportEmail";

// Why an address text is not used.
enum class AddressProblem { None, Empty, PlainHttp, Invalid };

// The configured base address ("https://host[:port][/prefix]") without a
// trailing "/", or "" when none is configured or it is not acceptable.
QString serviceBaseURL();
// Why serviceBaseURL() is empty (None when it is not).
AddressProblem serviceAddressProblem();

// The same check for a given text, for the preferences window and tests.
QString acceptedBaseURL(const QString& text);
AddressProblem addressProblem(const QString& text);

// The configured support e-mail address, or "" when none is configured or the
// text does not look like one address ("name@host", no blanks or controls).
QString supportEmail();
QString acceptedEmail(const QString& text);

} // namespace ServiceConfig
