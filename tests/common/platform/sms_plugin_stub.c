/* A stand-in SMS gateway plug-in for the tests: fixed answers, no network. */
#include <string.h>

#include "platform/sms_gateway_plugin.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT int32_t shop_sms_login(const char* servers, const char* user, const char* password) {
  return servers && user && password && strcmp(password, "pw") == 0 ? 0 : 1;
}

EXPORT int32_t shop_sms_query_credit(int32_t* units) {
  *units = 120;
  return 0;
}

EXPORT int32_t shop_sms_logout(void) { return 0; }

EXPORT int32_t shop_sms_check_content(const char* text, char* reason, int32_t reason_size) {
  if (strcmp(text, "bad") != 0) return 0;
  strncpy(reason, "\xe5\x90\xab\xe6\x9c\x89\xe6\x95\x8f\xe6\x84\x9f\xe8\xaf\x8d", (size_t)reason_size - 1);
  return 3;
}

/* Lists every number of 11 digits as sent, the others as refused, and
 * reports the full lengths even when they do not fit. */
EXPORT int32_t shop_sms_multi_send(const char* numbers, const char* text, char* sent,
                                   int32_t* sent_len, char* refused, int32_t* refused_len) {
  (void)text;
  char sent_all[256] = {0};
  char refused_all[256] = {0};
  char copy[256];
  strncpy(copy, numbers, sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  for (char* line = strtok(copy, "\r\n"); line; line = strtok(NULL, "\r\n")) {
    char* target = strlen(line) == 11 ? sent_all : refused_all;
    if (*target) strcat(target, "\r\n");
    strcat(target, line);
  }
  strcat(sent_all, "\r\n");
  memcpy(sent, sent_all, (size_t)(*sent_len < (int32_t)strlen(sent_all) ? *sent_len : (int32_t)strlen(sent_all)));
  memcpy(refused, refused_all, (size_t)(*refused_len < (int32_t)strlen(refused_all) ? *refused_len : (int32_t)strlen(refused_all)));
  *sent_len = (int32_t)strlen(sent_all) + 40; /* a careless plug-in: more than the buffer */
  *refused_len = (int32_t)strlen(refused_all);
  return refused_all[0] ? 7061 : 0;
}
