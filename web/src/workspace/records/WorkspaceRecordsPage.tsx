// One page component for the seven kinds of workspace record and Business setup: the list with
// its search and filters, the row actions, and the record editor over the page. Given "Customer
// statements" it shows the statement view instead.

import { ArrowRight, Package, Plus } from 'lucide-react';
import { useLayoutEffect, useMemo, useState } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { SearchField } from '../../components/SearchField';
import { VirtualTable } from '../../components/VirtualTable';
import { todayIso } from '../../lib/format';
import { newWorkspaceRecord, type RecordKind } from '../../lib/records';
import type { Customer, WorkspaceRecord } from '../../lib/types';
import type { InvoicePrefill, WorkspaceRecordsPageProps } from '../shell/pageProps';
import { CustomerStatementView } from '../statements/CustomerStatementView';
import { BusinessSummary } from './BusinessSummary';
import { RecordEditor } from './RecordEditor';
import { columnHeadings, detailCells, IdentityCell } from './RecordRows';
import {
  billSaveStatus,
  emptyStateText,
  indexRecords,
  INVALID_PAYMENT,
  isLocked,
  paidBill,
  payBillQuestion,
  recordPage,
  textOf,
  visibleRecords,
} from './recordRules';

export function WorkspaceRecordsPage(props: WorkspaceRecordsPageProps) {
  if (props.page === 'Customer statements') return <CustomerStatementView data={props.data} records={props.records} />;
  return <RecordList {...props} />;
}

// A template turned into what the new-invoice dialog starts from: its customer and copies of its
// lines and notes. Nothing is written until the user saves the dialog.
export function templatePrefill(template: WorkspaceRecord): InvoicePrefill {
  const lines = Array.isArray(template.lines) ? template.lines : [];
  return {
    customer_id: textOf(template, 'customer_id'),
    notes: textOf(template, 'notes'),
    lines: lines.map((line) => ({
      description: String(line?.description ?? ''),
      quantity: String(line?.quantity ?? ''),
      price: String(line?.price ?? ''),
      tax_rate: String(line?.tax_rate ?? ''),
    })),
  };
}

function RecordList({ page, records, data, canWrite, error, onSave, onConvert, onNavigate, onEditorShown, onStartInvoice }: WorkspaceRecordsPageProps) {
  const pageInfo = recordPage(page);
  const kind: RecordKind = pageInfo?.kind ?? 'item';
  const [recordSearch, setRecordSearch] = useState('');
  const [billStatusFilter, setBillStatusFilter] = useState('All');
  const [stockFilter, setStockFilter] = useState('All');
  const [editorRecord, setEditorRecord] = useState<WorkspaceRecord | null>(null);
  const [recordBusy, setRecordBusy] = useState(false);
  const [editorImageBusy, setEditorImageBusy] = useState(false);

  // Before the browser draws the editor, so no notice is seen over it even for a moment; leaving the
  // page with the editor open closes it too.
  const editorOpen = editorRecord !== null;
  useLayoutEffect(() => {
    if (!editorOpen) return undefined;
    onEditorShown(true);
    return () => onEditorShown(false);
  }, [editorOpen, onEditorShown]);

  const business = useMemo(() => records.find((record) => record.kind === 'business'), [records]);
  const suppliers = useMemo(() => records.filter((record) => record.kind === 'supplier'), [records]);
  const indexed = useMemo(() => indexRecords(records, kind), [records, kind]);
  const visible = useMemo(
    () => visibleRecords(indexed, kind, { search: recordSearch, billStatus: billStatusFilter, stock: stockFilter }),
    [indexed, kind, recordSearch, billStatusFilter, stockFilter],
  );
  const customerNames = useMemo(() => new Map(data.customers.map((customer: Customer) => [customer.id, customer.name])), [data.customers]);

  function openRecordEditor(record?: WorkspaceRecord) {
    setEditorRecord(record ? structuredClone(record) : newWorkspaceRecord(kind, data, records));
  }

  async function submitRecordEditor() {
    if (!editorRecord || editorImageBusy) return;
    setRecordBusy(true);
    let record = editorRecord;
    if (kind === 'bill') {
      const supplier = suppliers.find((entry) => entry.id === textOf(record, 'supplier_id'));
      record = { ...record, ...(supplier ? { supplier_name: supplier.name } : {}) };
      record.status = billSaveStatus(record, todayIso());
    }
    const saved = await onSave(record);
    setRecordBusy(false);
    if (saved) setEditorRecord(null);
  }

  async function payBill(bill: WorkspaceRecord) {
    const { question, answer } = payBillQuestion(bill);
    const paid = paidBill(bill, window.prompt(question, answer));
    if (paid === null) return;
    if (paid === INVALID_PAYMENT) {
      window.alert(INVALID_PAYMENT);
      return;
    }
    setRecordBusy(true);
    await onSave(paid);
    setRecordBusy(false);
  }

  async function convert(quote: WorkspaceRecord) {
    setRecordBusy(true);
    await onConvert(quote);
    setRecordBusy(false);
  }

  function generateFromTemplate(template: WorkspaceRecord) {
    onStartInvoice(templatePrefill(template));
  }

  if (!pageInfo) return null;
  const addLabel = kind === 'business' && business ? 'Edit business' : pageInfo.add;
  const actionsDisabled = !canWrite || recordBusy;
  const empty = emptyStateText(recordSearch, page);

  return (
    <>
      <section className="panel universal-panel">
        <div className="panel-head">
          <div>
            <h2>{pageInfo.heading}</h2>
            <p>{pageInfo.description}</p>
          </div>
          <button type="button" className="primary button" disabled={!canWrite} onClick={() => openRecordEditor(kind === 'business' ? business : undefined)}>
            <Plus size={15} />
            {addLabel}
          </button>
        </div>
        {kind === 'business' ? (
          <BusinessSummary business={business} />
        ) : (
          <>
            <div className="filters plain record-filters">
              <SearchField label={`Search ${page}`} placeholder={`Search ${page.toLowerCase()}…`} value={recordSearch} onChange={setRecordSearch} iconSize={16} />
              {kind === 'bill' && (
                <select aria-label="Bill status" value={billStatusFilter} onChange={(event) => setBillStatusFilter(event.target.value)}>
                  <option value="All">All statuses</option>
                  {['Unpaid', 'Partial', 'Paid', 'Overdue'].map((status) => (
                    <option key={status}>{status}</option>
                  ))}
                </select>
              )}
              {kind === 'item' && (
                <select aria-label="Stock level" value={stockFilter} onChange={(event) => setStockFilter(event.target.value)}>
                  <option value="All">All stock levels</option>
                  <option value="In">In stock</option>
                  <option value="Low">Low stock</option>
                  <option value="Out">Out of stock</option>
                </select>
              )}
            </div>
            {kind === 'quote' && data.customers.length === 0 && (
              <p className="notice">
                Add a customer before preparing your first quotation.{' '}
                <button type="button" className="text-button" onClick={() => onNavigate('Customers')}>
                  Go to customers <ArrowRight size={14} />
                </button>
              </p>
            )}
            {kind === 'bill' && suppliers.length === 0 && (
              <p className="notice">
                Add a supplier in the Suppliers tab before recording a supplier bill.{' '}
                <button type="button" className="text-button" onClick={() => onNavigate('Suppliers')}>
                  Go to suppliers <ArrowRight size={14} />
                </button>
              </p>
            )}
            <div className="table-wrap">
              <VirtualTable
                rows={visible}
                rowKey={(record) => record.id}
                columns={4}
                head={
                  <>
                    {columnHeadings[kind].map((heading) => (
                      <th key={heading}>{heading}</th>
                    ))}
                    <th>
                      <span className="visually-hidden">Actions</span>
                    </th>
                  </>
                }
                renderRow={(record) => {
                  const [second, third] = detailCells(kind, record, (id) => customerNames.get(id));
                  const converted = textOf(record, 'invoice_id') !== '';
                  return (
                    <>
                      <td>
                        <IdentityCell record={record} kind={kind} />
                      </td>
                      <td>{second}</td>
                      <td>{third}</td>
                      <td>
                        <div className="row-actions">
                          <button type="button" className="text-button" disabled={!canWrite || isLocked(record)} onClick={() => openRecordEditor(record)}>
                            Edit
                          </button>
                          {kind === 'quote' && (
                            <button type="button" className="text-button" disabled={actionsDisabled} onClick={() => void convert(record)}>
                              {converted ? 'Open invoice' : 'Create invoice'} <ArrowRight size={14} />
                            </button>
                          )}
                          {kind === 'bill' && textOf(record, 'status') !== 'Paid' && (
                            <button type="button" className="text-button" disabled={actionsDisabled} onClick={() => void payBill(record)}>
                              Pay bill
                            </button>
                          )}
                          {kind === 'recurring' && (
                            <button type="button" className="text-button" disabled={actionsDisabled} onClick={() => generateFromTemplate(record)}>
                              Generate invoice
                            </button>
                          )}
                        </div>
                      </td>
                    </>
                  );
                }}
              />
            </div>
            {visible.length === 0 && (
              <EmptyState icon={Package} title={empty.title} text={empty.detail} size={30} />
            )}
          </>
        )}
      </section>
      {editorRecord && (
        <RecordEditor
          kind={kind}
          record={editorRecord}
          onChange={(update) => setEditorRecord((current) => current && update(current))}
          customers={data.customers}
          suppliers={suppliers}
          canWrite={canWrite}
          error={error}
          busy={recordBusy}
          imageBusy={editorImageBusy}
          onImageBusy={setEditorImageBusy}
          onClose={() => setEditorRecord(null)}
          onSubmit={() => void submitRecordEditor()}
        />
      )}
    </>
  );
}
