/*
 * The original and the edited option sets both start from `given`.
 */
#include "ui/hubdialogs/ProxyDialogModel.h"

TProxyDialogModel::TProxyDialogModel(const THubConnecOptions& given) {
    FOldPrm.Assign(&given);
    FCurPrm.Assign(&given);
}
