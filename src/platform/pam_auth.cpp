#include "platform/pam_auth.h"

#include <security/pam_appl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace corvane::platform {
namespace {

struct Credentials {
    const std::string* user;
    const std::string* password;
};

int Converse(int count, const struct pam_message** messages, struct pam_response** responses,
             void* data) {
    if (count <= 0) return PAM_CONV_ERR;
    auto* creds = static_cast<const Credentials*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
                replies[i].resp = strdup(creds->password->c_str());
                break;
            case PAM_PROMPT_ECHO_ON:
                replies[i].resp = strdup(creds->user->c_str());
                break;
            default:  // informational texts need no answer
                break;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

// The password comes from the administrator's settings, not from someone
// guessing at a prompt, so the modules' failure delay only stalls the worker.
void NoFailDelay(int, unsigned, void*) {}

const char* ServiceName() {
    if (access("/etc/pam.d/corvane", F_OK) == 0) return "corvane";
    if (access("/etc/pam.d/login", F_OK) == 0) return "login";
    return "other";
}

}  // namespace

bool CheckUserPassword(const std::string& user, const std::string& password) {
    if (user.empty()) return false;
    // Several modules keep global state (shadow file readers), so one check at a time.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    Credentials creds{&user, &password};
    struct pam_conv conv {
        Converse, &creds
    };
    pam_handle_t* handle = nullptr;
    if (pam_start(ServiceName(), user.c_str(), &conv, &handle) != PAM_SUCCESS) return false;
    pam_set_item(handle, PAM_FAIL_DELAY, reinterpret_cast<const void*>(&NoFailDelay));
    int rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    pam_end(handle, rc);
    return rc == PAM_SUCCESS;
}

}  // namespace corvane::platform
