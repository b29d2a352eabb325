/* com_standin.c: an in-process COM server standing in for the JAWS and the
 * Window-Eyes automation objects in the Windows speech tests. It serves the
 * JAWS object (found through the ProgID the test registers for
 * jaws_standin_class) and Window-Eyes's application object, laid out as the
 * engine expects them, and appends a line for each call to the file named by
 * STANDIN_LOG (control characters of a text as \xHH). The JAWS object also
 * publishes RunFunction by name through IDispatch, noting the script call it
 * is given. STANDIN_JAWS chooses: "refuses" (SayString reports "not spoken"),
 * "no-names" (GetIDsOfNames knows no name), "run-fails" (RunFunction fails)
 * or "run-false" (RunFunction reports false). STANDIN_WINEYES chooses
 * "speaks" (the default), "no-speech" (the application hands out no speech
 * object), "speak-fails" or "silence-fails". */
#define COBJMACROS
#include <windows.h>

#include <ole2.h>

#include <stdio.h>
#include <string.h>

static const CLSID jaws_standin_class = {0x5C1E0001, 0x6B1D, 0x4E55, {0x9A, 0x10, 0x4B, 0x49, 0x56, 0x54, 0x53, 0x54}};
static const IID jaws_api_iid = {0x123DEDB4, 0x2CF6, 0x429C, {0xA2, 0xAB, 0xCC, 0x80, 0x9E, 0x55, 0x16, 0xCE}};
static const GUID wineyes_application = {0x76D4F4E6, 0x3E5D, 0x43E8, {0xB9, 0xD9, 0xFC, 0x58, 0x68, 0x4A, 0x6B, 0x8C}};

static void note(const char* what, const wchar_t* text) {
    char path[1024];
    char utf8[16384] = "";
    FILE* f;
    DWORD n = GetEnvironmentVariableA("STANDIN_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    if (text != NULL && WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL) == 0)
        strcpy(utf8, "?");
    f = fopen(path, "ab");
    if (f == NULL)
        return;
    fputs(what, f);
    if (text != NULL) {
        const unsigned char* c;
        fputc(' ', f);
        for (c = (const unsigned char*)utf8; *c != 0; ++c) {
            if (*c < 0x20)
                fprintf(f, "\\x%02x", *c);
            else
                fputc(*c, f);
        }
    }
    fputc('\n', f);
    fclose(f);
}

static int mode_is(const char* variable, const char* mode) {
    char value[64];
    DWORD n = GetEnvironmentVariableA(variable, value, sizeof value);
    /* A variable that is unset or too long matches no mode, so the object then behaves in its
       default way. */
    return n > 0 && n < sizeof value && strcmp(value, mode) == 0;
}

/* One object: a virtual table, a count, the name it notes its release
 * under, and what it hands out. */
typedef struct standin {
    /* COM callers find the methods through a pointer at the very start of the object, so this
       field must stay first. */
    void** table;
    LONG count;
    const char* name;
    /* The one interface answered besides IUnknown and IDispatch. */
    const IID* iid;
    struct standin* speech;
} standin;

/* Each size is the highest slot served plus one: 8, 44 and 16. The positions are what the caller
   relies on, so a method must not move. */
static void* jaws_table[9];
static void* application_table[45];
static void* speech_table[17];

static HRESULT WINAPI query(standin* self, REFIID iid, void** out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IDispatch) || IsEqualIID(iid, self->iid)) {
        *out = self;
        /* The pointer handed out carries its own reference, which the caller must release. */
        InterlockedIncrement(&self->count);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

static ULONG WINAPI add_ref(standin* self) { return InterlockedIncrement(&self->count); }

static ULONG WINAPI release(standin* self) {
    LONG left = InterlockedDecrement(&self->count);
    if (left == 0) {
        char line[128];
        snprintf(line, sizeof line, "%s released", self->name);
        note(line, NULL);
        HeapFree(GetProcessHeap(), 0, self);
    }
    /* The count is returned from the local copy, because the object may have been freed just
       above. */
    return left;
}

/* Every other entry: takes only the object, so the stack stays right. */
static HRESULT WINAPI not_implemented(standin* self) {
    (void)self;
    return E_NOTIMPL;
}

static HRESULT WINAPI say_string(standin* self, BSTR text, VARIANT_BOOL flush, VARIANT_BOOL* spoken) {
    (void)self;
    /* Even when it refuses, the call itself succeeds with S_OK; only the spoken flag tells the
       caller that nothing was said. */
    note(flush ? "jaws SayString flush" : "jaws SayString", text);
    *spoken = mode_is("STANDIN_JAWS", "refuses") ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

/* IDispatch, with its arguments, so that the stack stays right when the
 * engine calls these. Only the JAWS object publishes a name. */
static HRESULT WINAPI type_info_count(standin* self, UINT* count) {
    (void)self;
    *count = 0;
    return S_OK;
}

static HRESULT WINAPI type_info(standin* self, UINT index, LCID locale, ITypeInfo** out) {
    (void)self;
    (void)index;
    (void)locale;
    *out = NULL;
    return E_NOTIMPL;
}

#define RUN_FUNCTION_ID 7

static HRESULT WINAPI ids_of_names(standin* self, REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
    UINT i;
    int known = 1;
    (void)iid;
    (void)locale;
    for (i = 0; i < count; ++i) {
        int run = self->table == jaws_table && !mode_is("STANDIN_JAWS", "no-names") &&
                  lstrcmpiW(names[i], L"RunFunction") == 0;
        if (self->table == jaws_table)
            note("jaws names", names[i]);
        ids[i] = run ? RUN_FUNCTION_ID : DISPID_UNKNOWN;
        known = known && run;
    }
    return known ? S_OK : DISP_E_UNKNOWNNAME;
}

/* RunFunction(script) -> VARIANT_BOOL, taken only as the engine should call
 * it: by its identifier, as a method, one text argument, none named. */
static HRESULT WINAPI invoke(standin* self, DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments,
                             VARIANT* result, EXCEPINFO* exception, UINT* bad_argument) {
    (void)locale;
    (void)exception;
    (void)bad_argument;
    if (self->table != jaws_table || id != RUN_FUNCTION_ID) {
        char line[128];
        snprintf(line, sizeof line, "%s run refused: unknown identifier", self->name);
        note(line, NULL);
        return DISP_E_MEMBERNOTFOUND;
    }
    if (!IsEqualIID(iid, &IID_NULL) || !(flags & DISPATCH_METHOD) || arguments == NULL || arguments->cArgs != 1 ||
        arguments->cNamedArgs != 0 || arguments->rgvarg[0].vt != VT_BSTR) {
        note("jaws run refused: not one text argument", NULL);
        return DISP_E_BADPARAMCOUNT;
    }
    note("jaws run", arguments->rgvarg[0].bstrVal);
    if (mode_is("STANDIN_JAWS", "run-fails"))
        return E_NOTIMPL;
    if (result != NULL) {
        memset(result, 0, sizeof *result); /* oleaut32 is not linked */
        result->vt = VT_BOOL;
        result->boolVal = mode_is("STANDIN_JAWS", "run-false") ? VARIANT_FALSE : VARIANT_TRUE;
    }
    return S_OK;
}

static HRESULT WINAPI wineyes_silence(standin* self) {
    (void)self;
    note("wineyes silence", NULL);
    return mode_is("STANDIN_WINEYES", "silence-fails") ? E_FAIL : S_OK;
}

static HRESULT WINAPI wineyes_speak(standin* self, BSTR text, VARIANT option) {
    (void)self;
    /* Automation callers leave out an optional argument by passing an error variant with this
       code. Anything else is logged as an option really given. */
    int missing = option.vt == VT_ERROR && option.scode == DISP_E_PARAMNOTFOUND;
    note(missing ? "wineyes speak" : "wineyes speak with an option", text);
    return mode_is("STANDIN_WINEYES", "speak-fails") ? E_FAIL : S_OK;
}

static standin* make(void** table, const char* name, const IID* iid) {
    standin* s = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *s);
    if (s == NULL)
        return NULL;
    s->table = table;
    /* The first reference belongs to whoever called make, and must be released or handed on. */
    s->count = 1;
    s->name = name;
    s->iid = iid;
    return s;
}

static HRESULT WINAPI speech_object(standin* self, standin** out) {
    (void)self;
    note("wineyes speech asked for", NULL);
    *out = NULL;
    if (mode_is("STANDIN_WINEYES", "no-speech"))
        return E_FAIL;
    *out = make(speech_table, "wineyes speech", &IID_IDispatch);
    /* The new object goes out with the single reference from make, so the caller's last release
       frees it and notes "wineyes speech released". */
    return *out != NULL ? S_OK : E_OUTOFMEMORY;
}

static void fill(void** table, int size) {
    int i;
    table[0] = (void*)query;
    table[1] = (void*)add_ref;
    table[2] = (void*)release;
    table[3] = (void*)type_info_count;
    table[4] = (void*)type_info;
    table[5] = (void*)ids_of_names;
    table[6] = (void*)invoke;
    for (i = 7; i < size; ++i)
        table[i] = (void*)not_implemented;
}

static void fill_tables(void) {
    /* The general filling comes first, since it would overwrite the special entries set after it. */
    fill(jaws_table, 9);
    jaws_table[8] = (void*)say_string;
    fill(application_table, 45);
    application_table[44] = (void*)speech_object;
    fill(speech_table, 17);
    speech_table[15] = (void*)wineyes_silence;
    speech_table[16] = (void*)wineyes_speak;
}

/* The class factory: one per class, never freed. */
typedef struct factory {
    void** table;
    int jaws;
} factory;

static HRESULT WINAPI factory_query(factory* self, REFIID iid, void** out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IClassFactory)) {
        *out = self;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}
static ULONG WINAPI factory_count(factory* self) {
    (void)self;
    /* The factories are static, so counting is pointless; a constant 1 tells callers that the
       object still lives. */
    return 1;
}
static HRESULT WINAPI factory_create(factory* self, IUnknown* outer, REFIID iid, void** out) {
    standin* s;
    HRESULT r;
    *out = NULL;
    if (outer != NULL)
        return CLASS_E_NOAGGREGATION;
    s = self->jaws ? make(jaws_table, "jaws", &jaws_api_iid)
                   : make(application_table, "wineyes application", &wineyes_application);
    if (s == NULL)
        return E_OUTOFMEMORY;
    note(self->jaws ? "jaws created" : "wineyes application created", NULL);
    /* The count goes from 1 to 2 with query and back to 1 with release, leaving the caller's
       reference. If query refuses the interface, release takes it from 1 to 0, which frees the
       object and notes its release. */
    r = query(s, iid, out);
    release(s);
    return r;
}
static HRESULT WINAPI factory_lock(factory* self, BOOL lock) {
    (void)self;
    (void)lock;
    return S_OK;
}

/* The order is that of IClassFactory: query, add, release, create, lock. Adding and releasing
   share one function. */
static void* factory_table[5] = {(void*)factory_query, (void*)factory_count, (void*)factory_count,
                                 (void*)factory_create, (void*)factory_lock};
static factory jaws_factory = {factory_table, 1};
static factory wineyes_factory = {factory_table, 0};

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    factory* f = IsEqualCLSID(clsid, &jaws_standin_class)    ? &jaws_factory
                 : IsEqualCLSID(clsid, &wineyes_application) ? &wineyes_factory
                                                             : NULL;
    /* The tables must be complete before a factory can make objects that use them. Repeated calls
       write the same values again. */
    fill_tables();
    if (f == NULL) {
        *out = NULL;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory_query(f, iid, out);
}

/* S_FALSE asks COM to keep the library loaded; the factories and tables lie in its static memory
   and would vanish with it. */
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }
