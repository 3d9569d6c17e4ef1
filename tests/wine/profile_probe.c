/* Asks the platform's profile-string call for values, as the capture program
 * does (default "FALSE", a buffer of 256 bytes), and prints what it gives.
 *
 * Input, one question a line: section, key and file path, each in hex (an
 * empty name as "-"). Output, one answer a line: the count the call returned,
 * a space and the bytes it wrote, in hex. Built with MinGW and run under Wine
 * by the differential test beside it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static char* FromHex(const char* hex) {
  size_t n = strcmp(hex, "-") == 0 ? 0 : strlen(hex) / 2;
  char* out = malloc(n + 1);
  for (size_t i = 0; i < n; ++i) {
    unsigned v = 0;
    sscanf(hex + 2 * i, "%2x", &v);
    out[i] = (char)v;
  }
  out[n] = '\0';
  return out;
}

int main(int argc, char** argv) {
  static char line[1 << 20];
  FILE* in = argc > 1 ? fopen(argv[1], "rb") : NULL;
  if (in == NULL) {
    fprintf(stderr, "usage: profile_probe QUESTIONS\n");
    return 2;
  }
  while (fgets(line, sizeof line, in) != NULL) {
    char* field[3];
    int count = 0;
    for (char* p = strtok(line, " \r\n"); p != NULL && count < 3; p = strtok(NULL, " \r\n"))
      field[count++] = p;
    if (count != 3) {
      printf("bad\n");
      continue;
    }
    char* section = FromHex(field[0]);
    char* key = FromHex(field[1]);
    char* path = FromHex(field[2]);
    char buffer[256];
    memset(buffer, 0x7E, sizeof buffer);
    DWORD n = GetPrivateProfileStringA(section, key, "FALSE", buffer, sizeof buffer, path);
    printf("%lu ", (unsigned long)n);
    for (DWORD i = 0; i < n && i < sizeof buffer; ++i) printf("%02x", (unsigned char)buffer[i]);
    printf("\n");
    free(section);
    free(key);
    free(path);
  }
  fclose(in);
  return 0;
}
