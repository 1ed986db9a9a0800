#!/usr/bin/python3
"""Checks docs/document.schema.json against the library.

    scripts/check-documents.py --tool build/debug/tools/zucommon [DOCUMENT | FOLDER] ...

1. The schema is a valid JSON Schema (draft 2020-12).
2. Every document named, and every *.json file below every folder named,
   matches the schema: these are documents the library wrote (the tests keep
   theirs when ZU_TEST_DOCUMENT_DIR is set, the demo and the examples write
   theirs where they are told).
3. Each case of CASES below is judged by the schema and by the library
   (`zucommon validate`, which loads the document and reads back every value
   in it), and both must give the verdict the case expects.

Exit status 0 when everything holds, 1 otherwise; each failure is printed.
Needs Debian's python3-jsonschema.
"""

import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import threading

import jsonschema

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCHEMA = ROOT / "docs" / "document.schema.json"

# What each verdict means: (the schema accepts, the library accepts).
VERDICTS = {
    # Malformed: both refuse.
    "refused": (False, False),
    # Both accept, often a form the library writes differently but reads back
    # to the same value.
    "accepted": (True, True),
    # The library accepts, the schema does not: it describes the forms the
    # library writes and those that read back unchanged, while the reader
    # converts (BYTE 300 reads as 44) or does not look (a Format that is no
    # string).
    "stricter": (False, True),
    # Beyond what a schema can express (its description lists them): the
    # schema accepts, the library refuses.
    "beyond": (True, False),
}


def value(type_name, data):
    return '{"Version": 1, "V": {"Type": "%s", "Data": %s}}' % (type_name, data)


def interface(members):
    return value("INTERFACE", "{%s}" % members)


VARIANT_ID = '"$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c2"'
IMAGE_ID = '"$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b"'
IMAGE = '"$Class": "zu::common::ImageBuffer", ' + IMAGE_ID

# (verdict, case, document text). Texts rather than JSON values, so that the
# spelling of numbers (1 against 1.0 or -0) reaches both judges unchanged.
CASES = [
    # The header.
    ("refused", "the root is an array", '[{"Version": 1}]'),
    ("refused", "the root is a string", '"Version"'),
    ("refused", "no Version", '{"Format": "f", "Version String": "1"}'),
    ("refused", "a negative Version", '{"Version": -1}'),
    ("refused", "a Version with a fraction", '{"Version": 1.5}'),
    ("refused", "a Version beyond 64 bits", '{"Version": 18446744073709551616}'),
    ("refused", "a Version in quotes", '{"Version": "1"}'),
    ("stricter", "a Format that is no string", '{"Version": 1, "Format": 3}'),
    ("accepted", "only a Version", '{"Version": 0}'),
    ("accepted", "the largest Version", '{"Version": 18446744073709551615}'),
    ("accepted", "members written directly through the archive",
     '{"Version": 1, "Flag": true, "List": [1, "a", null, [2.5]], "Scope": {"Type": "no Data"}}'),
    ("beyond", "a Version written as 1.0", '{"Version": 1.0}'),
    ("beyond", "a Version written with an exponent", '{"Version": 1e0}'),
    ("beyond", "a Version written as -0", '{"Version": -0}'),
    ("beyond", "nesting deeper than 256 levels",
     '{"Version": 1, "Deep": ' + "[" * 300 + "]" * 300 + "}"),
    # "Type".
    ("refused", "an unknown type", value("NOPE", "1")),
    ("refused", "a type with its prefix", value("TYPE_FLOAT", "1.5")),
    ("refused", "a type in lower case", value("float", "1.5")),
    ("refused", "ENUM, a type without values", value("ENUM", "1")),
    ("refused", "ARRAY_STRING, a type without values", value("ARRAY_STRING", '["a"]')),
    ("refused", "a Type that is no string", '{"Version": 1, "V": {"Type": 7, "Data": 1}}'),
    # "Data" of the scalars.
    ("refused", "VOID with a value", value("VOID", "0")),
    ("refused", "BOOL as a number", value("BOOL", "1")),
    ("refused", "INT32 as a boolean", value("INT32", "true")),
    ("refused", "FLOAT as text", value("FLOAT", '"loud"')),
    ("refused", "FLOAT as null, as an infinite float is written", value("FLOAT", "null")),
    ("refused", "DOUBLE beyond the double range", value("DOUBLE", "1e400")),
    ("refused", "a bad value inside a scope",
     '{"Version": 1, "Scope": {"Gain": {"Type": "FLOAT", "Data": "x"}}}'),
    ("refused", "a bad value as an array element",
     '{"Version": 1, "Seq": [{"Type": "INT32", "Data": "x"}]}'),
    ("accepted", "every scalar at its limits",
     '{"Version": 1, "c": {"Type": "CHAR", "Data": -128}, "b": {"Type": "BYTE", "Data": 255},'
     ' "i": {"Type": "INT32", "Data": -2147483648}, "u": {"Type": "UINT32", "Data": 4294967295},'
     ' "l": {"Type": "INT64", "Data": -9223372036854775808},'
     ' "m": {"Type": "UINT64", "Data": 18446744073709551615},'
     ' "f": {"Type": "FLOAT", "Data": 3.4028234663852886e+38},'
     ' "d": {"Type": "DOUBLE", "Data": -1.7976931348623157e+308},'
     ' "v": {"Type": "VOID", "Data": null}, "t": {"Type": "BOOL", "Data": false}}'),
    ("accepted", "a POINTER, whose address is not read back", value("POINTER", "12345")),
    ("stricter", "INT32 beyond 32 bits", value("INT32", "4294967296")),
    ("stricter", "BYTE beyond 8 bits", value("BYTE", "300")),
    ("stricter", "UINT32 negative", value("UINT32", "-1")),
    ("stricter", "INT32 with a fraction", value("INT32", "2.5")),
    ("stricter", "FLOAT beyond the float range", value("FLOAT", "1e300")),
    # "Data" of records, strings and arrays.
    ("refused", "VEC3_FLOAT with too few elements", value("VEC3_FLOAT", "[1, 2]")),
    ("refused", "MATRIX3_FLOAT with 8 elements", value("MATRIX3_FLOAT", "[1, 0, 0, 0, 1, 0, 0, 0]")),
    ("refused", "VEC2_BOOL with a text element", value("VEC2_BOOL", '[true, "no"]')),
    ("refused", "STRING as an array of character codes", value("STRING", "[104, 105]")),
    ("refused", "ARRAY_INT32 as text", value("ARRAY_INT32", '"1,2"')),
    ("refused", "ARRAY_DOUBLE with a null element", value("ARRAY_DOUBLE", "[1.5, null]")),
    ("accepted", "UINT64 elements as written, signed, and unsigned",
     value("ARRAY_UINT64", "[-1, 18446744073709551615, 0]")),
    ("accepted", "VEC2_BOOL from 0 and 1", value("VEC2_BOOL", "[0, 1]")),
    ("accepted", "empty STRING and ARRAY_FLOAT",
     '{"Version": 1, "s": {"Type": "STRING", "Data": ""}, "a": {"Type": "ARRAY_FLOAT", "Data": []}}'),
    ("stricter", "VEC3_FLOAT with an extra element", value("VEC3_FLOAT", "[1, 2, 3, 4]")),
    ("stricter", "VEC2_BOOL from 5", value("VEC2_BOOL", "[0, 5]")),
    # Interface values.
    ("refused", "INTERFACE as a number", value("INTERFACE", "5")),
    ("refused", "no $UUID", interface('"$Class": "zu::common::Variant", "Type": "INT32", "Data": 5')),
    ("refused", "no $Class", interface(VARIANT_ID + ', "Type": "INT32", "Data": 5')),
    ("refused", "a $UUID of 35 characters",
     interface('"$Class": "c", "$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c", "Type": "INT32", "Data": 5')),
    ("refused", "a $UUID with a g",
     interface('"$Class": "c", "$UUID": "0a3929f3-009e-5689-945c-24e70fecc5cg", "Type": "INT32", "Data": 5')),
    ("refused", "the nil $UUID",
     interface('"$Class": "c", "$UUID": "00000000-0000-0000-0000-000000000000", "Type": "INT32", "Data": 5')),
    ("refused", "a held Variant without its value", interface('"$Class": "zu::common::Variant", ' + VARIANT_ID)),
    ("refused", "a held Variant with a bad value",
     interface('"$Class": "zu::common::Variant", ' + VARIANT_ID + ', "Type": "INT32", "Data": "5"')),
    ("refused", "an image buffer without Parameters", interface(IMAGE)),
    ("refused", "an image buffer whose Parameters are an array", interface(IMAGE + ', "Parameters": []')),
    ("refused", "an archive factory, which cannot read itself",
     interface('"$Class": "zu::common::InputArchiveFactory", "$UUID": "0ac39686-4f62-5188-a1dd-8ca7be1e888c"')),
    ("accepted", "INTERFACE holding null", value("INTERFACE", "null")),
    ("accepted", "an image buffer", interface(IMAGE + ', "Parameters": {}')),
    ("accepted", "a held Variant with its id in braces and upper case",
     interface('"$Class": "zu::common::Variant", "$UUID": "{0A3929F3-009E-5689-945C-24E70FECC5C2}",'
               ' "Type": "INT32", "Data": 5')),
    ("accepted", "a held Variant made by the id of IInterface",
     interface('"$Class": "any name", "$UUID": "0f823822-95bb-55d9-b018-62d4b519d271",'
               ' "Type": "STRING", "Data": "x"')),
    ("beyond", "a class the library does not make",
     interface('"$Class": "host::Widget", "$UUID": "12345678-1234-5234-9234-123456789abc", "Size": 3')),
]


def problems(validator, document):
    return sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))


def describe(error):
    where = "/".join(str(p) for p in error.absolute_path) or "(root)"
    return "%s: %s" % (where, error.message[:200])


def check_written(validator, paths):
    failures = 0
    files = []
    for path in paths:
        path = pathlib.Path(path)
        files += sorted(path.rglob("*.json")) if path.is_dir() else [path]
    for file in files:
        try:
            document = json.loads(file.read_bytes())
        except ValueError as error:
            print("%s: not JSON: %s" % (file, error))
            failures += 1
            continue
        found = problems(validator, document)
        if found:
            failures += 1
            print("%s: does not match the schema" % file)
            for error in found[:5]:
                print("    " + describe(error))
    print("%d written documents checked, %d do not match" % (len(files), failures))
    return failures


def library_accepts(tool, text, folder, index):
    path = pathlib.Path(folder) / ("case-%d.json" % index)
    path.write_text(text, encoding="utf-8")
    result = subprocess.run([tool, "validate", str(path)], capture_output=True, text=True)
    if result.returncode not in (0, 1):
        raise RuntimeError("zucommon validate exited %d: %s" % (result.returncode, result.stderr))
    return result.returncode == 0, result.stdout.strip()


def schema_accepts(validator, text):
    try:
        document = json.loads(text)
    except ValueError:
        return False, "not JSON"
    found = problems(validator, document)
    return not found, describe(found[0]) if found else ""


def check_cases(validator, tool):
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for index, (verdict, case, text) in enumerate(CASES):
            expected = VERDICTS[verdict]
            schema, why_schema = schema_accepts(validator, text)
            library, why_library = library_accepts(tool, text, folder, index)
            if (schema, library) != expected:
                failures += 1
                print("case %r (%s): the schema %s (%s), the library %s (%s)" % (
                    case, verdict, "accepts" if schema else "rejects", why_schema,
                    "accepts" if library else "refuses", why_library))
    print("%d cases judged by the schema and the library, %d not as expected" % (len(CASES), failures))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the zucommon program")
    parser.add_argument("documents", nargs="*", help="documents, or folders of them")
    arguments = parser.parse_args()

    schema = json.loads(SCHEMA.read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = check_written(validator, arguments.documents)
    failures += check_cases(validator, arguments.tool)
    return 1 if failures else 0


if __name__ == "__main__":
    # The validator recurses a dozen frames per level of nesting, and the
    # documents nest up to 256 levels deep (beyond, in one case).
    sys.setrecursionlimit(50000)
    threading.stack_size(512 * 1024 * 1024)
    outcome = []
    runner = threading.Thread(target=lambda: outcome.append(main()))
    runner.start()
    runner.join()
    sys.exit(outcome[0] if outcome else 1)
