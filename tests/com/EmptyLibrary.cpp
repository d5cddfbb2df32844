// A shared library without the exports of an in-process server.
extern "C" int KvoNotAServer() {
    return 42;
}
