#pragma once
// A certificate and key for a first install: a self-signed certificate for
// the server's names (localhost and 127.0.0.1 always), which the tills then
// trust by naming the certificate file in their settings.

#include <string>
#include <vector>

namespace qor::platform::remote {

// Writes the certificate (PEM) and the key (PEM, owner-only); std::runtime_error on failure.
void MakeSelfSignedCertificate(const std::string& certificateFile, const std::string& keyFile,
                               const std::vector<std::string>& names, int validDays = 3650);

}  // namespace qor::platform::remote
