#!/usr/bin/env python3
"""Feeds the source checks (check_layering.py, check_code_rules.py) small trees that break their
rules, and trees that keep them, and checks what each check says.
Usage: python3 scripts/check_scripts_test.py
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parent

# A button and a composer that both stand on navigation, and the public surface on top.
GRAPH = "platform|platform/runloop|\nnavigation|navigation|platform\ncomposer|composer|navigation\nbutton|button|navigation\n"


def run_check(script, files, *extra):
    """Writes `files` (path: text) into a fresh tree and runs `script` over it: (exit code, output)."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text, encoding="utf-8")
        (root / "layer_graph.txt").write_text(GRAPH, encoding="utf-8")
        arguments = [str(root)] + [str(root / argument) for argument in extra]
        done = subprocess.run([sys.executable, str(SCRIPTS / script)] + arguments, capture_output=True, text=True)
        return done.returncode, done.stdout


def layering(files):
    return run_check("check_layering.py", files, "layer_graph.txt")


class LayeringTest(unittest.TestCase):
    def test_a_forbidden_include_fails_in_either_form(self):
        for include in ('#include "wombat/composer/input_bar.h"', "#include <wombat/composer/input_bar.h>",
                        "  #  include <wombat/composer/input_bar.h>"):
            with self.subTest(include=include):
                code, output = layering({"wombat/button/button.cpp": include + "\n",
                                         "wombat/composer/input_bar.h": ""})
                self.assertEqual(code, 1, output)
                self.assertIn("wombat/button/button.cpp: includes wombat/composer/input_bar.h of layer 'composer'",
                              output)

    def test_includes_the_graph_allows_pass_in_either_form(self):
        code, output = layering({
            "wombat/button/button.cpp": '#include "wombat/navigation/bar.h"\n#include <wombat/platform/runloop/q.h>\n'
                                        "#include <string>\n#include <gtest/gtest.h>\n",
            "wombat/public/sdk.cpp": "#include <wombat/button/button.h>\n",
            "wombat/button/button_test.cpp": "#include <tools/web_test_engine/recording_web_engine.h>\n"})
        self.assertEqual(code, 0, output)

    def test_only_tests_include_the_test_support_under_tools(self):
        for include in ('#include "tools/web_test_engine/recording_web_engine.h"',
                        "#include <tools/local_service/local_service.h>"):
            with self.subTest(include=include):
                code, output = layering({"wombat/navigation/web_page.cpp": include + "\n"})
                self.assertEqual(code, 1, output)
                self.assertIn("which only tests may use", output)

    def test_an_upward_include_of_the_public_surface_fails(self):
        code, output = layering({"wombat/navigation/bar.cpp": "#include <wombat/public/wombat_sdk.h>\n"})
        self.assertEqual(code, 1, output)


def code_rules(files):
    return run_check("check_code_rules.py", files)


class CodeRulesTest(unittest.TestCase):
    def test_library_code_that_stops_or_prints_fails(self):
        for line in ("std::abort();", "abort();", "if (bad) std::exit(1);", 'std::fprintf(stderr, "x");',
                     'printf("%d", n);', "std::cerr << text;", "std::cout << text;", "puts(text);",
                     "std::terminate();", 'g_printerr("x");'):
            with self.subTest(line=line):
                code, output = code_rules({"wombat/model/reader.cpp": "void f() {\n  " + line + "\n}\n"})
                self.assertEqual(code, 1, output)
                self.assertIn("wombat/model/reader.cpp:2:", output)

    def test_tests_comments_strings_and_methods_named_abort_pass(self):
        code, output = code_rules({
            "wombat/model/reader_test.cpp": "void f() { std::abort(); std::cerr << 1; }\n",
            "wombat/model/reader_fuzz.cpp": "void f() { abort(); }\n",
            "wombat/model/reader.cpp": "// never calls std::abort() or writes to stderr\n"
                                       "/* printf(\"x\") */ const char* kText = \"exit(1) and stdout\";\n"
                                       "void Session::stop() { session_->abort(); other.exit(); }\n",
            "wombat/model/session.h": "struct Session { virtual void abort() = 0; void exit(); };\n"})
        self.assertEqual(code, 0, output)

    def test_a_life_flag_fails(self):
        code, output = code_rules({"wombat/sdk/app.h": "class App {\n  std::shared_ptr<bool> alive_;\n};\n"})
        self.assertEqual(code, 1, output)
        self.assertIn("wombat/sdk/app.h:2: a shared_ptr<bool> as a life flag", output)

    def test_a_life_flag_of_any_scalar_fails(self):
        for line, seen in (("std::shared_ptr<int> alive_ = std::make_shared<int>(0);", "a shared_ptr<int> as a life flag"),
                           ("queue.post([alive = std::weak_ptr<int>(posted)] {});", "a weak_ptr<int> as a life flag"),
                           ("std::shared_ptr<unsigned  char> token;", "a shared_ptr<unsigned char> as a life flag"),
                           ("std::weak_ptr<const std::uint8_t> alive;", "a weak_ptr<const std::uint8_t> as a life flag"),
                           ("std::shared_ptr<void> alive_ = std::make_shared<char>(0);", "a shared_ptr<char>"),
                           ("target.addTarget(std::make_shared<long long>(), action);", "a shared_ptr<long long>"),
                           ("std::shared_ptr<const volatile bool> alive_;", "a shared_ptr<const volatile bool>"),
                           ("std::weak_ptr<volatile int const> alive;", "a weak_ptr<volatile int const>"),
                           ("std::shared_ptr<bool const> alive_;", "a shared_ptr<bool const>"),
                           ("std::shared_ptr<std::uint_fast8_t> alive_;", "a shared_ptr<std::uint_fast8_t>"),
                           ("std::weak_ptr<int_least16_t> alive;", "a weak_ptr<int_least16_t>"),
                           ("std::shared_ptr<long double> alive_;", "a shared_ptr<long double>")):
            with self.subTest(line=line):
                code, output = code_rules({"wombat/platform/ui/tracker.cpp": "void f() {\n  " + line + "\n}\n"})
                self.assertEqual(code, 1, output)
                self.assertIn("wombat/platform/ui/tracker.cpp:2: " + seen, output)

    def test_a_life_flag_through_an_alias_fails(self):
        # The alias may be declared in the file itself or in a library header it includes.
        code, output = code_rules({
            "wombat/sdk/flags.h": "namespace wombat {\nusing Flag = bool;\ntypedef const std::uint8_t Alive;\n}\n",
            "wombat/sdk/app.h": "#include \"wombat/sdk/flags.h\"\nclass App {\n  std::shared_ptr<Flag> alive_;\n"
                                "  std::weak_ptr<wombat::Alive> owner_;\n};\n",
            "wombat/sdk/local.cpp": "using Seen = unsigned long;\nvoid f() {\n  std::shared_ptr<const Seen> alive;\n}\n"})
        self.assertEqual(code, 1, output)
        self.assertIn("wombat/sdk/app.h:3: a shared_ptr<Flag> as a life flag", output)
        self.assertIn("wombat/sdk/app.h:4: a weak_ptr<wombat::Alive> as a life flag", output)
        self.assertIn("wombat/sdk/local.cpp:3: a shared_ptr<const Seen> as a life flag", output)

    def test_an_alias_of_a_scalar_elsewhere_leaves_a_type_of_the_same_name_alone(self):
        code, output = code_rules({
            "wombat/state/keys.h": "using Key = std::int64_t;\n",
            "wombat/model/record.h": "struct Key {};\nstruct Record {\n  std::shared_ptr<Key> key_;\n};\n"})
        self.assertEqual(code, 0, output)

    def test_shared_values_atomics_owners_and_the_token_pass(self):
        code, output = code_rules({
            "wombat/state/loading.cpp": "void f() {\n  auto answered = std::make_shared<bool>(false);\n"
                                        "  auto seen = std::make_shared<std::size_t>(0);\n}\n",
            "wombat/platform/runloop/timer.h": "struct T {\n  std::shared_ptr<std::atomic<bool>> cancelled_;\n"
                                               "  void add(std::weak_ptr<void> owner);\n};\n",
            "wombat/platform/runloop/cancellation.h":
                "class S {\n  std::shared_ptr<const void> state_ = std::make_shared<const char>(0);\n"
                "  std::weak_ptr<const void> owner_;\n};\n"})
        self.assertEqual(code, 0, output)


if __name__ == "__main__":
    unittest.main()
