#!/usr/bin/env python3
"""The role's filters without Ansible: the check-mode prediction of flushutil's version
rule, and the report row made from an update's exit status and --json output."""
import json
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(sys.argv.pop(1), 'roles', 'flushutil', 'filter_plugins'))
import flushutil as f  # noqa: E402

PRINTER = {'device': '001:002', 'serial': 'AB12', 'model': 'Model A1', 'version': '1.00'}


def run(rc, out=None, stderr=''):
    return {'item': PRINTER, 'rc': rc, 'stdout': json.dumps(out) if out else '',
            'stderr': stderr}


class Prediction(unittest.TestCase):
    def test_versions(self):
        # file version, printer version, allow reinstall, allow older, would update
        cases = [
            ('1.10', '1.00', False, False, True),
            ('1.10', '1.9', False, False, True),      # numbers, not text: 10 > 9
            ('1.10', '1.10', False, False, False),
            ('1.10', '1.10', True, False, True),
            ('1.00', '1.10', False, False, False),
            ('1.00', '1.10', False, True, True),
            ('1.00', '1.10', True, False, False),     # reinstall does not allow older
            ('2', '1.99', False, False, True),
            ('1.0b', '1.0a', False, False, True),     # not all numbers: byte by byte
            ('1.0A', '1.0a', False, False, False),
            ('2.x', '10.x', False, False, False),     # part by part: 2 < 10
            ('1.10', '1.9a', False, False, False),    # '10' against '9a' as bytes
            ('1.10.0', '1.10', False, False, True),   # more parts, the rest equal
            ('1.010', '1.10', False, False, False),   # equal numbers
        ]
        for file_v, printer_v, reinstall, older, want in cases:
            with self.subTest(file=file_v, printer=printer_v, reinstall=reinstall, older=older):
                row = f.flushutil_prediction(dict(PRINTER, version=printer_v), file_v,
                                             reinstall, older)
                self.assertEqual(row['outcome'], 'would update' if want else 'would skip')
                self.assertEqual(row['after'], file_v if want else printer_v)


class Outcome(unittest.TestCase):
    def test_rows(self):
        base = {'serial': 'AB12', 'model': 'Model A1', 'printerVersion': '1.00',
                'fileVersion': '1.10', 'alert': None, 'updateMode': False}
        stop = {'type': 'stop', 'list': -2004, 'index': 3, 'text': 'The printer\rstopped.'}
        # result, outcome, before, after, update mode, message must hold
        cases = [
            (run(0, dict(base, status=0, outcome='updated')), 'updated', '1.00', '1.10', False, []),
            (run(3, dict(base, status=3, outcome='skipped', printerVersion='1.10')),
             'skipped', '1.10', '1.10', False, []),
            (run(1, dict(base, status=1, outcome='failed', updateMode=True, alert=stop),
                 'status: x\nflushutil: The printer stopped.\nflushutil: cause: no device\n'
                 'flushutil: next step: run flushutil again\n'),
             'failed', '1.00', '1.00', True,
             ['AB12: The printer stopped. Cause: no device. Next step:', 'update mode']),
            (run(1, dict(base, status=1, outcome='failed', alert=stop)),
             'failed', '1.00', '1.00', False, ['AB12: The printer stopped. Next step:', 'was not changed']),
            (run(0, dict(base, status=0, outcome='quit')), 'quit', '1.00', '1.00', False,
             ['quit']),
            (run(2, None, 'flushutil: --serial: unknown option\n'), 'failed', '1.00', '1.00',
             False, ['status 2', '--serial: unknown option']),
            (dict(run(1), stdout='{not json'), 'failed', '1.00', '1.00', False, ['status 1']),
        ]
        for result, outcome, before, after, mode, message in cases:
            with self.subTest(outcome=outcome, rc=result['rc'], stderr=result['stderr']):
                row = f.flushutil_outcome(result)
                self.assertEqual((row['outcome'], row['before'], row['after'], row['update_mode']),
                                 (outcome, before, after, mode))
                self.assertEqual(row['transcript'], 'AB12.jsonl')
                for part in message:
                    self.assertIn(part, row['message'])
                self.assertLessEqual(row['message'].lower().count('next step'), 1)
                if not message:
                    self.assertEqual(row['message'], '')


class ReportLines(unittest.TestCase):
    def test_quoting(self):
        row = dict(f.flushutil_left_alone(PRINTER), host='h1', message='a, "b" | c')
        self.assertEqual(f.flushutil_csv_line(row),
                         'h1,AB12,Model A1,1.00,1.00,left alone,false,,"a, ""b"" | c"')
        self.assertEqual(f.flushutil_md_line(row),
                         '| h1 | AB12 | Model A1 | 1.00 | 1.00 | left alone | no |  | a, "b" \\| c |')

    def test_file_names(self):
        for serial, name in [('AB12', 'AB12'), ('../x y', '___x_y'), ('', '_')]:
            with self.subTest(serial=serial):
                self.assertEqual(f.flushutil_file_name(serial), name)


if __name__ == '__main__':
    unittest.main()
