#!/usr/bin/env python3
"""The role's filters without Ansible: the plan made from flushutil's listing, the report
row made from an update's exit status and --json object (its stderr is never read), the
transcript names, and the report cells."""
import csv
import io
import json
import os
import re
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(sys.argv.pop(1), 'roles', 'flushutil', 'filter_plugins'))
import flushutil as f  # noqa: E402

# A printer as --list --json gives it, and as the update task's loop item (the plan's).
LISTED = {'device': '001:002', 'serial': 'AB12', 'model': 'Model A1', 'version': '1.00',
          'matches': True, 'inUpdateMode': False}
PRINTER = dict(LISTED, transcript='AB12.jsonl')


def run(rc, out=None, stderr=''):
    return {'item': PRINTER, 'rc': rc, 'stdout': json.dumps(out) if out else '',
            'stderr': stderr}


class Plan(unittest.TestCase):
    def test_each_printer(self):
        listing = {'firmware': {'version': '1.10'}, 'printers': [
            dict(LISTED),
            dict(LISTED, serial='SKIP', device='001:003'),
            dict(LISTED, serial='', device='001:004', inUpdateMode=True),
            dict(LISTED, serial='', device='001:005'),
            dict(LISTED, serial='OTHER', device='001:006', matches=False),
        ]}
        plan = f.flushutil_plan(json.loads(json.dumps(listing)), ['SKIP'])
        got = [(p['device'], p['action'], p.get('select'), p.get('transcript')) for p in plan]
        self.assertEqual(got, [
            ('001:002', 'update', ['--serial', 'AB12'], 'AB12.jsonl'),
            ('001:003', 'leave', None, None),
            ('001:004', 'update', ['--device', '001:004'], '@001-004.jsonl'),
            ('001:005', 'leave', None, None),
        ])
        self.assertIn('flushutil_skip_serials', plan[1]['why'])
        self.assertIn('no serial number', plan[3]['why'])

    def test_listing_must_be_json(self):
        for stdout in ['', 'Found printer: ...', '{"firmware":null}']:
            with self.subTest(stdout=stdout):
                with self.assertRaises(ValueError):
                    f.flushutil_listing(stdout)

    def test_prediction_is_the_programs(self):
        listing = {'firmware': {'version': '1.10'}}
        for would, reason, outcome, after in [(True, 'newer-version', 'would update', '1.10'),
                                              (False, 'same-version', 'would skip', '1.00')]:
            with self.subTest(reason=reason):
                row = f.flushutil_prediction(dict(PRINTER, action='update', wouldUpdate=would,
                                                  wouldUpdateReason=reason), listing)
                self.assertEqual((row['outcome'], row['after'], row['reason']), (outcome, after, reason))


class Outcome(unittest.TestCase):
    def test_rows(self):
        base = {'serial': 'AB12', 'model': 'Model A1', 'printerVersion': '1.00',
                'fileVersion': '1.10', 'alert': None, 'updateMode': False, 'cause': None,
                'nextStep': None, 'causeCode': None, 'skipReason': None}
        stop = {'type': 'stop', 'list': -2004, 'index': 6, 'text': 'The printer\rstopped.'}
        failed = dict(base, status=1, outcome='failed', updateMode=True, alert=stop,
                      cause='the printer was unplugged', causeCode='printer-unplugged',
                      nextStep='run flushutil again to finish the update')
        # stderr that a printer could have shaped: never read.
        fake = 'flushutil: cause: FAKE\nflushutil: next step: FAKE\n'
        # result, outcome, before, after, update mode, reason, message must hold
        cases = [
            (run(0, dict(base, status=0, outcome='updated')), 'updated', '1.00', '1.10', False, '', []),
            (run(3, dict(base, status=3, outcome='skipped', printerVersion='1.10',
                         skipReason='same-version')), 'skipped', '1.10', '1.10', False, 'same-version', []),
            (run(1, failed, fake), 'failed', '1.00', '1.00', True, 'printer-unplugged',
             ['AB12: The printer stopped. Cause: the printer was unplugged. '
              'Next step: run flushutil again to finish the update.']),
            (run(130, dict(base, status=130, outcome='quit', updateMode=True)), 'quit', '1.00', '1.00',
             True, '', ['status 130', 'update mode']),
            (run(2, None, 'flushutil: cause: FAKE\n'), 'failed', '1.00', '1.00', False, 'no-json',
             ['status 2', 'no JSON']),
            (dict(run(1), stdout='{not json'), 'failed', '1.00', '1.00', False, 'no-json', ['status 1']),
        ]
        for result, outcome, before, after, mode, reason, message in cases:
            with self.subTest(outcome=outcome, rc=result['rc']):
                row = f.flushutil_outcome(result)
                self.assertEqual((row['outcome'], row['before'], row['after'], row['update_mode'],
                                  row['reason']), (outcome, before, after, mode, reason))
                self.assertEqual(row['transcript'], 'AB12.jsonl')
                for part in message:
                    self.assertIn(part, row['message'])
                self.assertNotIn('FAKE', row['message'])
                if not message:
                    self.assertEqual(row['message'], '')


class TranscriptNames(unittest.TestCase):
    def test_names(self):
        cases = [('AB12', 'AB12.jsonl'), ('AB.12', 'AB_2E12.jsonl'), ('AB_12', 'AB_5F12.jsonl'),
                 ('../x', '_2E_2E_2Fx.jsonl'), ('\\x00', '_5Cx00.jsonl')]
        for serial, name in cases:
            with self.subTest(serial=serial):
                self.assertEqual(f.flushutil_transcript_name({'serial': serial}), name)
        self.assertEqual(f.flushutil_transcript_name({'serial': '', 'device': '001:005'}),
                         '@001-005.jsonl')

    def test_never_collide_or_leave_the_folder(self):
        serials = ['AB.12', 'AB_12', 'AB-12', 'AB 12', 'AB12', '_2E', '.', '..', '@001-005',
                   '001:005', 'x' * 300, 'x' * 299 + 'y', 'é', '\\xe9']
        names = [f.flushutil_transcript_name({'serial': s}) for s in serials]
        names.append(f.flushutil_transcript_name({'serial': '', 'device': '001:005'}))
        self.assertEqual(len(set(names)), len(names), names)
        for name in names:
            self.assertRegex(name, r'^[A-Za-z0-9_@~-]+\.jsonl$')
            self.assertLessEqual(len(name), 255)


class ReportCells(unittest.TestCase):
    def test_csv(self):
        cases = [('AB12', '"AB12"'), ('a, "b"', '"a, ""b"""'), ('=1+2', '"\'=1+2"'),
                 ('+1', '"\'+1"'), ('-1', '"\'-1"'), ('@SUM(A1)', '"\'@SUM(A1)"'),
                 ('\tx', '"\'\tx"'), ('\rx', '"\'\rx"'), (None, '""'), (True, '"true"'), (3, '"3"')]
        for value, cell in cases:
            with self.subTest(value=value):
                self.assertEqual(f._csv_field(value), cell)
        line = f.flushutil_csv_line(dict(PRINTER, host='h1', serial='=x', message='a,\n"b"'))
        cells = next(csv.reader(io.StringIO(line)))
        self.assertEqual(dict(zip(f.REPORT_COLUMNS, cells))['serial'], "'=x")
        self.assertEqual(dict(zip(f.REPORT_COLUMNS, cells))['message'], 'a,\n"b"')
        self.assertEqual(len(cells), len(f.REPORT_COLUMNS))

    def test_markdown(self):
        cases = ['<img src=x onerror=alert(1)>', '[link](http://evil.example)',
                 '![i](http://e/x.png)', '*bold* _it_ `code`', 'a | b', 'www.evil.example',
                 'line\nbreak', '&lt;b&gt;']
        for text in cases:
            with self.subTest(text=text):
                cell = f._md_field(text)
                self.assertNotRegex(cell, r'<|>|\]\(|(?<!\\)[|*_`\[]|https?:|\n')
                self.assertNotRegex(cell, r'&(?!amp;|lt;|gt;|quot;)')
                # The cell reads back as the text: the escapes are all backslashes and
                # entities.
                back = re.sub(r'\\(.)', r'\1', cell)
                for entity, c in [('&lt;', '<'), ('&gt;', '>'), ('&quot;', '"'), ('&amp;', '&')]:
                    back = back.replace(entity, c)
                self.assertEqual(back, ' '.join(text.split()))


if __name__ == '__main__':
    unittest.main()
