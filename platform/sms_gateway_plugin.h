#pragma once
/* The C interface that an SMS gateway plug-in exports. The programs load the
 * plug-in at run time (see sms_gateway.h); without one, SMS through the
 * gateway is simply unavailable.
 *
 * All texts are zero-terminated UTF-8. Every function returns a result code:
 * 0 is success; the other codes are listed in sms_gateway.h. The functions are
 * called from one thread (the program's UI thread) and may block.
 *
 * Required: shop_sms_login, shop_sms_query_credit, shop_sms_logout and
 * shop_sms_multi_send. Optional: shop_sms_change_password and
 * shop_sms_check_content (a program treats their absence as "not connected").
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Logs in. `servers` is a list of "address:port" entries joined by ";". */
typedef int32_t (*shop_sms_login_fn)(const char* servers, const char* user, const char* password);

/* Stores the remaining credit (in units; ten units make one message) in *units. */
typedef int32_t (*shop_sms_query_credit_fn)(int32_t* units);

typedef int32_t (*shop_sms_logout_fn)(void);

typedef int32_t (*shop_sms_change_password_fn)(const char* new_password);

/* Checks a message text. On a rejection, writes a zero-terminated reason of
 * at most reason_size bytes (terminator included) into `reason`. */
typedef int32_t (*shop_sms_check_content_fn)(const char* text, char* reason, int32_t reason_size);

/* Sends `text` to every number in `numbers` (lines separated by CR LF).
 * On entry *sent_len and *refused_len hold the sizes of the zero-filled
 * buffers; on return the buffers hold the numbers sent and refused (CR LF
 * separated) and the lengths the bytes used. */
typedef int32_t (*shop_sms_multi_send_fn)(const char* numbers, const char* text, char* sent,
                                          int32_t* sent_len, char* refused, int32_t* refused_len);

#define SHOP_SMS_LOGIN "shop_sms_login"
#define SHOP_SMS_QUERY_CREDIT "shop_sms_query_credit"
#define SHOP_SMS_LOGOUT "shop_sms_logout"
#define SHOP_SMS_CHANGE_PASSWORD "shop_sms_change_password"
#define SHOP_SMS_CHECK_CONTENT "shop_sms_check_content"
#define SHOP_SMS_MULTI_SEND "shop_sms_multi_send"

#ifdef __cplusplus
}
#endif
