# Filters of the flushutil role. They read only flushutil's JSON (--list --json and an
# update's --json) and its exit status: the program decides which printer would be
# updated, why a run failed and what to do next; the role only arranges its answers into
# report rows, file names and report cells.
#
# Every text in that JSON may come from a printer (a USB device names itself), so what
# these filters return is marked unsafe for templating (wrap_var): from_json would drop
# the mark, and a serial number such as "{{ lookup('pipe','id') }}" would then be run by
# the next template that reads it.
from __future__ import annotations

import hashlib
import json
import re

try:
    from ansible.utils.unsafe_proxy import wrap_var
except ImportError:  # the filters' own test runs without Ansible
    def wrap_var(value):
        return value


def _document(stdout):
    """The last line of stdout that is a JSON object, or None."""
    for line in reversed(str(stdout or '').splitlines()):
        line = line.strip()
        if line.startswith('{'):
            try:
                value = json.loads(line)
            except ValueError:
                return None
            return value if isinstance(value, dict) else None
    return None


def flushutil_listing(stdout):
    """`flushutil --list --json`'s document, every text marked unsafe."""
    doc = _document(stdout)
    if doc is None or not isinstance(doc.get('printers'), list):
        raise ValueError('flushutil --list --json printed no listing')
    return wrap_var(doc)


# A transcript's file name keeps these bytes of the serial number as they are; every other
# byte is "_" and its two upper-case hexadecimal digits, so that two serial numbers never
# share a name ("AB.12" is AB_2E12, "AB_12" is AB_5F12) and no name holds "/" or "..".
_KEPT = re.compile(r'[A-Za-z0-9-]')
_LONGEST = 200  # bytes of name before ".jsonl"; a longer one is cut and given a hash


def flushutil_transcript_name(printer):
    """The transcript's file name for a listed printer: from its serial number, or from
    its place on the bus ("@001-005.jsonl": "@" is never kept from a serial)."""
    serial = str(printer.get('serial') or '')
    if not serial:
        return '@' + str(printer.get('device') or '').replace(':', '-') + '.jsonl'
    name = ''.join(c if _KEPT.fullmatch(c) else ''.join(f'_{b:02X}' for b in c.encode('utf-8'))
                   for c in serial)
    if len(name) > _LONGEST:
        # "~" is never kept either: a cut name cannot equal a whole one.
        name = name[:_LONGEST - 17] + '~' + hashlib.sha256(serial.encode('utf-8')).hexdigest()[:16]
    return name + '.jsonl'


def _selector(printer):
    """How the update names the printer: by serial number, or by place when it has none."""
    if printer.get('serial'):
        return ['--serial', printer['serial']]
    return ['--device', printer.get('device') or '']


def flushutil_plan(listing, skip_serials=()):
    """The listed printers of the file's product, each with what the role does with it:
    `action` "update" (with `select`, the arguments that name it, and `transcript`) or
    "leave" (with `why`). A printer without a serial number is updated by its place only
    when it waits in update mode: the mode shift would move a normal one to another
    address."""
    plan = []
    for p in listing.get('printers') or []:
        if not p.get('matches'):
            continue
        entry = dict(p)
        if p.get('serial') and p['serial'] in list(skip_serials or []):
            entry.update(action='leave', why='in flushutil_skip_serials')
        elif not p.get('serial') and not p.get('inUpdateMode'):
            entry.update(action='leave',
                         why='it has no serial number, and the mode shift would move it to another address')
        else:
            entry.update(action='update', select=_selector(p),
                         transcript=flushutil_transcript_name(p))
        plan.append(entry)
    return wrap_var(plan)


def _who(printer):
    return printer.get('serial') or printer.get('device') or '?'


def _row(printer, outcome, before, after, update_mode=False, status=None, reason='',
         message='', transcript=''):
    return wrap_var({
        'serial': printer.get('serial') or '',
        'device': printer.get('device') or '',
        'model': printer.get('model') or '',
        'before': before or '',
        'after': after or '',
        'outcome': outcome,
        'update_mode': bool(update_mode),
        'status': status,
        'reason': reason or '',
        'message': message,
        'transcript': transcript,
    })


def flushutil_prediction(printer, listing):
    """Check mode's row: what `--list --json`, given the same policy options, says an
    update would do with this printer."""
    fw = listing.get('firmware') or {}
    version = printer.get('version')
    if printer.get('action') == 'leave':
        return flushutil_left_alone(printer)
    if printer.get('wouldUpdate'):
        return _row(printer, 'would update', version, fw.get('version'),
                    update_mode=printer.get('inUpdateMode'), reason=printer.get('wouldUpdateReason'))
    return _row(printer, 'would skip', version, version, reason=printer.get('wouldUpdateReason'))


def flushutil_left_alone(printer):
    """The row of a matching printer that the role does not touch."""
    return _row(printer, 'left alone', printer.get('version'), printer.get('version'),
                update_mode=printer.get('inUpdateMode'),
                message=f"{_who(printer)}: left alone, {printer.get('why')}")


def _sentence(text):
    text = str(text).strip()
    text = text[:1].upper() + text[1:]
    return text if text.endswith(('.', '!', '?')) else text + '.'


def flushutil_outcome(result):
    """The row of one update run: a registered loop result of the update command, read
    from its exit status and the JSON object on its stdout."""
    printer = result.get('item') or {}
    rc = result.get('rc')
    out = _document(result.get('stdout'))
    transcript = printer.get('transcript') or ''
    who = _who(printer)
    if out is None or 'outcome' not in out:
        return _row(printer, 'failed', printer.get('version'), printer.get('version'),
                    status=rc, reason='no-json',
                    message=f'{who}: flushutil ended with status {rc} and printed no JSON '
                            '(its stderr is in the task result)',
                    transcript=transcript)
    outcome = out['outcome']
    before = out.get('printerVersion') or printer.get('version')
    after = out.get('fileVersion') if outcome == 'updated' else before
    reason = out.get('causeCode') or out.get('skipReason') or ''
    message = ''
    if outcome in ('failed', 'refused'):
        alert = (out.get('alert') or {}).get('text')
        parts = [f'{who}: {" ".join(str(alert).split())}' if alert else f'{who}: flushutil failed']
        if out.get('cause'):
            parts.append('Cause: ' + str(out['cause']))
        if out.get('nextStep'):
            parts.append('Next step: ' + str(out['nextStep']))
        message = ' '.join(_sentence(p) for p in parts)
    elif outcome == 'quit':
        message = f'{who}: flushutil quit before the update finished (status {out.get("status", rc)})'
        if out.get('updateMode'):
            message += '; the printer may wait in update mode: run the playbook again to finish it'
    return _row(dict(printer, model=out.get('model') or printer.get('model')), outcome, before,
                after, out.get('updateMode'), out.get('status', rc), reason, message, transcript)


def flushutil_summary(row):
    """One readable line of a report row."""
    text = f"{row['serial'] or row['device']} ({row['model']}): {row['before']} -> {row['after']}, {row['outcome']}"
    if row['update_mode']:
        text += ', in update mode'
    if row['message'] and row['outcome'] not in ('updated', 'skipped'):
        text += f" [{row['message']}]"
    return wrap_var(text)


def flushutil_would_line(row):
    """Check mode's line on the controller: the host and printer that would be updated."""
    return wrap_var(f"{row['host']}: {row['serial'] or row['device']} ({row['model']}) "
                    f"{row['before']} -> {row['after']}")


def _text(value, true='true', false='false'):
    if value is None:
        return ''
    if isinstance(value, bool):
        return true if value else false
    return str(value)


def _csv_field(value):
    """One CSV cell: always quoted, and a cell that a spreadsheet would take as a formula
    (starting with =, +, -, @, a tab or a carriage return) starts with a single quote."""
    text = _text(value)
    if text[:1] in ('=', '+', '-', '@', '\t', '\r'):
        text = "'" + text
    return '"' + text.replace('"', '""') + '"'


# Markdown's punctuation, shown as itself with a backslash; the characters of HTML as
# entities, so that no cell opens a tag, a link, an image or an emphasis.
_MD_PUNCT = re.compile(r'([\\`*_{}\[\]()#+\-.!|~:;=$%^\'/?,])')
_HTML = {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'}


def _md_field(value):
    text = ' '.join(_text(value, 'yes', 'no').split())
    text = _MD_PUNCT.sub(r'\\\1', text)
    return ''.join(_HTML.get(c, c) for c in text)


REPORT_COLUMNS = ['host', 'serial', 'device', 'model', 'before', 'after', 'outcome',
                  'update_mode', 'status', 'reason', 'message']


def flushutil_csv_line(row):
    return ','.join(_csv_field(row.get(c)) for c in REPORT_COLUMNS)


def flushutil_md_line(row):
    return '| ' + ' | '.join(_md_field(row.get(c)) for c in REPORT_COLUMNS) + ' |'


def flushutil_report_rows(hosts, hostvars):
    """Every host's rows, in inventory order, each with its host's name."""
    rows = []
    for host in hosts:
        for row in hostvars[host].get('flushutil_report') or []:
            rows.append(dict(row, host=host))
    return wrap_var(rows)


class FilterModule:
    def filters(self):
        return {
            'flushutil_listing': flushutil_listing,
            'flushutil_plan': flushutil_plan,
            'flushutil_transcript_name': flushutil_transcript_name,
            'flushutil_prediction': flushutil_prediction,
            'flushutil_left_alone': flushutil_left_alone,
            'flushutil_outcome': flushutil_outcome,
            'flushutil_summary': flushutil_summary,
            'flushutil_csv_line': flushutil_csv_line,
            'flushutil_md_line': flushutil_md_line,
            'flushutil_report_rows': flushutil_report_rows,
            'flushutil_would_line': flushutil_would_line,
        }
