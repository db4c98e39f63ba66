// On 32-bit Windows the library exports its JNI methods only under the names a JVM looks up
// ("_name@12", and the plain name), which no import library links to. For test programs that
// call the methods directly, these definitions forward each call to the export a 32-bit JVM
// finds first. Built for 32-bit Windows only; elsewhere programs link to the functions.
#if defined(_WIN32) && defined(__i386__)

#include <windows.h>

#include "Tesu_Jni.h"
#include "Tesu_Tessel2MessageCatcher.h"

namespace {

using Method = void(JNICALL*)(JNIEnv*, jobject, jstring);

Method Find(const char* name) {
    const HMODULE library = ::GetModuleHandleA("libTesu_Utilities.dll");
    return reinterpret_cast<Method>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

}  // namespace

// Each method forwards to the export a 32-bit JVM finds first, "_<name>@12".
#define TESU_FORWARD(kind)                                                                         \
    JNIEXPORT void JNICALL                                                                         \
        Java_com_quarnel_tesutil_tessel2_Tessel2MessageCatcher_output##kind##MessageN(             \
            JNIEnv* env, jobject receiver, jstring text) {                                         \
        static const Method method = Find(                                                         \
            "_Java_com_quarnel_tesutil_tessel2_Tessel2MessageCatcher_output" #kind "MessageN@12"); \
        method(env, receiver, text);                                                               \
    }

extern "C" {
TESU_FORWARD(Info)
TESU_FORWARD(Warning)
TESU_FORWARD(Error)
TESU_FORWARD(Debug)
}

#endif
