// Where one set of JNI declarations puts what the bridge uses: the offsets of the two string
// calls and of JNIEnv::functions, and the sizes of JNIEnv, jboolean and jobject.
#include <cstddef>
#include <vector>

#define TESU_JNI_LAYOUT                                                                        \
    std::vector<std::size_t> {                                                                 \
        offsetof(JNINativeInterface_, GetStringUTFChars),                                      \
            offsetof(JNINativeInterface_, ReleaseStringUTFChars), offsetof(JNIEnv, functions), \
            sizeof(JNIEnv), sizeof(jboolean), sizeof(jobject)                                  \
    }

std::vector<std::size_t> jdkJniLayout();  // the JDK's jni.h
std::vector<std::size_t> ownJniLayout();  // the library's own declarations
