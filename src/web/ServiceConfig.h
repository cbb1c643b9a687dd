// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the maker's services live. Nothing is built in: the address comes from
// the preference "ServiceURL" or, when that is empty, from the build
// configuration (TONVALE_SERVICE_URL, empty by default). Only an https
// address with a host is accepted; anything else counts as not configured,
// and the features that need a service say so and send nothing.
namespace ServiceConfig {

inline constexpr char kKeyServiceURL[] = "ServiceURL";

// The configured base address ("https://host[:port][/prefix]") without a
// trailing "/", or "" when none is configured or it is not acceptable.
QString serviceBaseURL();

// The same check for a given text, for the preferences window and tests.
QString acceptedBaseURL(const QString& text);

} // namespace ServiceConfig
