#pragma once
// Hub certificates are checked against the test root alone, written into a test's folder,
// and no fingerprint the user trusted earlier counts; TrustNoTestRoot puts back the
// system's roots and forgets the fingerprints again.

#include "hub/HubCertificates.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

inline void TrustOnlyTestRoot(const TTestPki& pki, const TTempFolder& folder) {
    pki.WriteRoot(folder.File("root.pem"));
    THubTrustRoots roots;
    roots.SystemDefault = false;
    roots.CAFiles = {folder.File("root.pem")};
    SetHubTrustRoots(roots);
    TUserTrustedCertificateList::Instance().Clear();
}

inline void TrustNoTestRoot() {
    SetHubTrustRoots({});
    TUserTrustedCertificateList::Instance().Clear();
}
